#pragma once

#include <string>

class LineWriter;

// The star line of a Quake score ("0.5" to "5.0"), then an empty line. A text
// that is none of the ten scores writes the empty line alone.
void writeStarRating(LineWriter &page, const std::string &score);

// The grade badge line of a Quake 2 grade ("A" to "F") and sign ("-", "+";
// "Blank" and anything else show no sign), then an empty line.
void writeGradeBadge(LineWriter &page, const std::string &grade, const std::string &sign);
