/*
 * Holds the fixed table of review kinds and hands it out whole or row by row; the rows are
 * constants, so the span and references given out stay good for the whole run.
 */
#include "store/reviewkind.h"

#include <array>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

constexpr std::array<ReviewKindInfo, 3> Kinds{{
    {Kind::Quake, "Quake.DAT", "Quake.BAK", "q1review", "quake", "Quake review", "SaveDirQuake",
     "SaveExtQuake", "SaveReviewer"},
    {Kind::Quake2, "Quake2.DAT", "Quake2.BAK", "q2review", "quake2", "Quake 2 review",
     "SaveDirQuake2", "SaveExtQuake2", "SaveReviewer"},
    {Kind::Inspection, "Inspection.DAT", "Inspection.BAK", "inspection", "inspection",
     "inspection review", "SaveDirIns", "SaveExtIns", "SaveReviewerIns"},
}};

} // namespace

std::span<const ReviewKindInfo> reviewKinds()
{
    return Kinds;
}

std::string kindNumberText(Kind kind)
{
    return "kind " + std::to_string(kindNumber(kind));
}

std::ostream &operator<<(std::ostream &out, Kind kind)
{
    return out << kindNumberText(kind);
}

const ReviewKindInfo &kindInfo(Kind kind)
{
    // Matched by number, not used as an index: the numbers have gaps, so Inspection is 5 but sits
    // at index 2.
    for (const auto &info : Kinds) {
        if (info.kind == kind)
            return info;
    }
    // Kind::None has no row either and ends here, as "no review kind 0".
    throw std::invalid_argument("no review " + kindNumberText(kind));
}
