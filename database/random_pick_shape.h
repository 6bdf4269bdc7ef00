// The shaped random pick: the taglines a --max-lines, --max-width or --least-used run may
// choose from, and the draw over them.
#pragma once

#include <cstdint>
#include <vector>

#include "database/pick_shape.h"
#include "platform/files.h"
#include "program/program.h"

namespace quipster {

// The numbers of the taglines that `shape` lets through, in database order: at least one line
// (whatever the shape: with no shape, every tagline that has lines), at most max_lines, no
// stored line wider than max_width, and of those the ones with the lowest use count.
// `index` and `lines` are the database's two compiled files; a tagline whose lines lie outside
// the line file does not fit a width.
std::vector<uint32_t> QualifyingTaglines(File& index, File& lines, const PickShape& shape);

// Sets CurrentRecord to one of the qualifying taglines, each as likely as any other, drawn with
// the program's generator as the plain pick draws (a random number of draws, the last one
// counting), over their number. None qualifies: "No tagline fits", and the run ends with code 9.
// With no shape it picks among all the taglines that have lines.
void ShapedPick(Program& program, const PickShape& shape);

inline constexpr std::string_view kNoTaglineFits = "No tagline fits";

}  // namespace quipster
