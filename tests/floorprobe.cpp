// Calls the settings floor. Linked with the settings library it builds;
// linked with the store alone, which stands below settings, it must not.
#include "settings/settings.h"

int main()
{
    return loadSettings("probe.ini").SaveReviewType == 2 ? 1 : 0;
}
