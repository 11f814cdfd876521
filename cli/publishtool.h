#pragma once

#include "publish/remotefolder.h"

#include <iosfwd>
#include <string>
#include <vector>

// `critora-pages publish`: mirrors a site folder to a web host. `args` are
// the arguments after "publish". Questions (an unknown host key, a password)
// go to `questions`; the program's own ask the terminal. Returns 0 when
// everything was published, 1 when not, 2 for a usage error.
int runPublishTool(const std::vector<std::string> &args, const std::string &settingsPath,
                   std::ostream &out, std::ostream &err, const PublishQuestions &questions);

// The questions asked on the terminal: a key or certificate is trusted when
// its fingerprint is `trusted` or the user says so; a secret comes from the
// variable named for it (CRITORA_PUBLISH_PASSWORD, CRITORA_KEY_PASSPHRASE) or
// is typed, unseen. Without a terminal, nothing is trusted and no secret
// typed.
PublishQuestions terminalQuestions(const std::string &trusted, std::ostream &err);
