#include "store/reviewkind.h"

#include <array>
#include <stdexcept>
#include <string>

namespace {

constexpr std::array<ReviewKindInfo, 3> Kinds{{
    {1, "Quake.DAT", "Quake.BAK", "q1review", "quake", "Quake review", "SaveDirQuake",
     "SaveExtQuake", "SaveReviewer"},
    {2, "Quake2.DAT", "Quake2.BAK", "q2review", "quake2", "Quake 2 review", "SaveDirQuake2",
     "SaveExtQuake2", "SaveReviewer"},
    {5, "Inspection.DAT", "Inspection.BAK", "inspection", "inspection", "inspection review",
     "SaveDirIns", "SaveExtIns", "SaveReviewerIns"},
}};

} // namespace

std::span<const ReviewKindInfo> reviewKinds()
{
    return Kinds;
}

const ReviewKindInfo &kindInfo(int kind)
{
    for (const auto &info : Kinds) {
        if (info.kind == kind)
            return info;
    }
    throw std::invalid_argument("no review kind " + std::to_string(kind));
}
