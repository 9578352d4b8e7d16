// Shared pieces of the conforming tools: the control-file reader, the
// variables a run moves (object reals with their steps), the module-wide
// state the minimisers reach through their parameter-only objectives, and
// the least-squares refinement with explicit steps.
#ifndef KXKERNEL_ANALYSIS_CONFORM_RUN_H
#define KXKERNEL_ANALYSIS_CONFORM_RUN_H

#include <cstdio>
#include <string>
#include <vector>

#include "kxkernel/array.h"
#include "kxkernel/kxkernel_core.h"
#include "kxkernel/minimise.h"

namespace kxc {

using Words = std::vector<std::string>;

// Splits a line at blanks and tabs.
Words splitWords(const std::string &line);
// C-locale readings of a word: the longest numeric prefix, 0 without one.
double realOf(const std::string &word);
int intOf(const std::string &word);

// A control file of sections separated by empty lines, read whole into
// memory. The first pass counts the lines of each section (every empty line
// starts the next one; reading stops at the fourth empty line); the second
// pass walks the lines in order on those counts, skipping exactly one line
// between sections, so an extra empty line shifts the later sections.
class ControlFile {
public:
    // Reads from the stream's start; each line keeps at most maxChars - 1
    // characters, its line end counting as a blank. False when the stream
    // cannot be read.
    bool read(FILE *file, size_t maxChars);
    int count(int section) const { return section >= 0 && section < 4 ? m_count[section] : 0; }
    // True when a fourth section was started and holds a line.
    bool hasSection3() const { return m_count[3] > 0; }
    // The next line's words ("" past the end) and a skipped line.
    Words next();
    std::string nextText();
    void skip() { ++m_pos; }

private:
    std::vector<std::string> m_lines;
    int m_count[4] = {0, 0, 0, 0};
    size_t m_pos = 0;
};

// Raises the kernel assertion of a short control-file line.
void assertShortLine(const char *expression);

// One real of an object that a run moves.
struct Variable {
    kx_OBJ obj = nullptr;
    int real = 0; // 0-based
    double step = 1.0;
};

// Sets the real when the value differs from the current one (exactly, or by
// more than tol when tol is positive); true when it changed.
bool setReal(kx_OBJ obj, int real, double value, double tol = 0.0);

// Refinement of a residual vector by linearised least squares with one step
// scale per unknown (0 counts as 1 where it scales a step): the algorithm of
// kx_ConformWithNewtonRaphson with explicit steps.
typedef int (*ResidualFn)(s_Array *x, s_Array *r);
int newtonRefine(ResidualFn fn, int m, s_Array *x, const std::vector<double> &steps, int *evaluations,
                 double *objective, double stepTolerance, double residualTolerance, s_SolveControl *progress);

// The step scales of the unknowns of the conforming run under way (empty
// outside a run); kx_ConformWithNewtonRaphson reads them.
std::vector<double> &runSteps();
// The conform scale of the running surface conform (0 outside a run).
double &conformScale();

// The value of the minimisers' result codes as the conforming entry points
// return them: simplex 0, 1, 2, 3 give 0, 10, 6, 8.
int simplexCode(int code);

// The model's size with its extents brought up to date (the tolerances of
// a run scale with it).
double modelSize(kx_MODEL model);

// Calls the progress callback; true when it asks to stop.
bool progressStop(s_SolveControl *progress, double previous, double current);

} // namespace kxc

#endif
