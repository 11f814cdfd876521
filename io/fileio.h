#pragma once

// The file primitives, each in a room of its own: errors (ioerror), the
// fault plan the tests drive every file step with (faultplan), paths and
// what stands at them (paths), the safe replace and its batch (safefile),
// and reading files (filebytes).
#include "io/faultplan.h"
#include "io/filebytes.h"
#include "io/ioerror.h"
#include "io/paths.h"
#include "io/safefile.h"
