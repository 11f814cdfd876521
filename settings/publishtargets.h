#pragma once

#include <string>
#include <vector>

// A publishing target named in the settings file's section "Publish":
//
//   [Publish]
//   site.Url=sftp://me@example.org/var/www/reviews
//   site.Identity=/home/me/.ssh/id_ed25519
//   site.Folder=/home/me/reviews
//   site.LeaveOut=*.psd;notes/*
//   site.AllowPlainFtp=1
//   site.SendLinks=1
//
// Only Url is needed; a target is named by what stands before ".Url".
struct NamedTarget
{
    std::string name;
    std::string url;
    std::string identity;
    std::string folder; // the local site folder; empty: the index page's
    std::vector<std::string> leaveOut;
    bool allowPlainFtp = false;
    bool sendLinkedFiles = false; // a link to a file inside the site is sent as that file
};

inline constexpr const char *PublishSection = "Publish";

std::vector<NamedTarget> loadPublishTargets(const std::string &settingsPath);

// What one publish is told: a target's settings under what was given for
// this publish alone (the command line, the dialog's boxes).
struct TargetChoice
{
    std::string url;
    std::string site;
    std::string identity;
    std::vector<std::string> leaveOut;
    bool allowPlainFtp = false;
    bool sendLinkedFiles = false;
};

// `given` over `named`: what was given wins where it is set, the patterns
// to leave out are both lists, and a permission from either holds. With no
// named target, `given` as it is.
TargetChoice mergeTarget(const NamedTarget *named, TargetChoice given);

// The target of `targets` named `name`, or (with no name) the one whose
// address is `url`; nullptr when none is.
const NamedTarget *findTarget(const std::vector<NamedTarget> &targets, const std::string &name,
                              const std::string &url = {});
