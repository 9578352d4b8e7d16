// Reading station wireframe files: "pen x y z" lines (x, y and z single
// precision, as the file's writer prints them), grouped into stations by a
// list of their last line numbers. Numbers are read in the C locale.
#ifndef KXKERNEL_ANALYSIS_STATION_FILE_H
#define KXKERNEL_ANALYSIS_STATION_FILE_H

#include <cstdio>
#include <string>
#include <vector>

#include "kxkernel/sda.h"

namespace kxi {

struct StationLine {
    int pen;
    double x, y, z;
};

struct Station {
    std::vector<StationLine> lines;
};

// One line of the file (its end removed); false at the end of the file or
// on a read error. Lines of any length are consumed whole.
bool readTextLine(std::FILE *file, std::string &line);
// "pen x y z" at the start of a line, further text ignored; false when the
// four fields are not there or a number is not finite.
bool parseStationLine(const std::string &line, StationLine &out);
// The stations from the file's current position: 0, KX_ERR_SYNTAX for a
// missing or unreadable line, KX_ERR_OUT_OF_RANGE for ends that decrease or
// start below 1. Stations without lines are dropped. lines: lines read.
int readStations(std::FILE *file, const SDAI *ends, std::vector<Station> &stations, int &lines);
// From the start of the file, the lines of all stations that can be read
// (stops at the first that cannot).
void readBoxLines(std::FILE *file, const SDAI *ends, std::vector<StationLine> &lines);

} // namespace kxi

#endif
