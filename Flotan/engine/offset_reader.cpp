// Reader of the offset file (OFE layout): a title line, then a stream of
// numbers separated by blanks, commas or line ends: the station count, an
// ignored integer, and per station its position, its point count and the
// height and half-breadth of every point, all in hundredths.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "file_access.h"
#include "flotan/offsets.h"
#include "flotan/position.h"

namespace flotan {

namespace {

// An offset file of the largest hull the engine holds (32,767 stations of
// up to 32,767 points) in a sensible layout stays well below this; anything
// larger is refused before it is read.
constexpr size_t kMaxOffsetBytes = size_t(256) << 20;

struct Token {
    std::string text;
    int line = 0;
};

class TokenStream {
public:
    TokenStream(const std::string& data, size_t start, int startLine) : d_(data), pos_(start), line_(startLine) {}

    bool Next(Token& t)
    {
        // Separators: blanks, tabs, commas and line ends (LF, CRLF, CR).
        while (pos_ < d_.size()) {
            char c = d_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == '\r') {
                ++line_;
                ++pos_;
                if (pos_ < d_.size() && d_[pos_] == '\n') ++pos_;
            } else if (c == ' ' || c == '\t' || c == ',') {
                ++pos_;
            } else {
                break;
            }
        }
        if (pos_ >= d_.size()) return false;
        size_t b = pos_;
        while (pos_ < d_.size()) {
            char c = d_[pos_];
            if (c == '\n' || c == '\r' || c == ' ' || c == '\t' || c == ',') break;
            ++pos_;
        }
        t.text = d_.substr(b, pos_ - b);
        t.line = line_;
        return true;
    }
    int Line() const { return line_; }

private:
    const std::string& d_;
    size_t pos_;
    int line_;
};

bool ParseReal(const std::string& s, float& v)
{
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (b != e && *b == '+') ++b;
    auto res = std::from_chars(b, e, v);
    return res.ec == std::errc() && res.ptr == e && std::isfinite(v);
}

bool ParseInteger(const std::string& s, long long& v)
{
    double d = 0;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (b != e && *b == '+') ++b;
    auto res = std::from_chars(b, e, d);
    if (res.ec != std::errc() || res.ptr != e || !std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 2147483647.0)
        return false;
    v = static_cast<long long>(d);
    return true;
}

struct StationData {
    float x = 0;
    int16_t count = 0;
    std::vector<float> pairs; // height, half-breadth, ...
};

std::string Refusal(const std::string& what) { return "Offset file " + what + ". File will not be opened."; }

// A station is open when its half section, closed by the straight edge
// from its last point back to its first, encloses no area although it has
// breadth: its outline runs out along the hull and back along the same
// points, as a hull's stations do when its offsets were saved without a
// deck line. Such a section has no immersed area and twice the girth of
// its side, so no value computed from it would be the hull's. A station
// that lies wholly in the centre plane (the end of a pointed hull) is not
// open: it has no breadth to lose.
// Twice the signed area of a station's half section closed by the straight
// edge from its last point back to its first (y across, z up), and its
// perimeter: positive when the outline runs from the keel out and up the
// side, as the integration takes it.
void SectionArea(const StationData& st, double& A, double& P)
{
    A = P = 0;
    const size_t n = static_cast<size_t>(st.count);
    for (size_t k = 0; k < n; ++k) {
        const size_t j = (k + n - 1) % n;
        const double z0 = st.pairs[2 * j], y0 = st.pairs[2 * j + 1];
        const double z1 = st.pairs[2 * k], y1 = st.pairs[2 * k + 1];
        A += (y0 + y1) * (z1 - z0) / 2.0;
        P += std::hypot(y1 - y0, z1 - z0);
    }
}

bool StationIsOpen(const StationData& st)
{
    // Fewer than three points make no outline to go out and back along.
    const size_t n = static_cast<size_t>(st.count);
    if (n < 3) return false;
    double A = 0, P = 0, widest = 0;
    for (size_t k = 0; k < n; ++k) {
        const size_t j = (k + n - 1) % n; // the point before, cyclically
        const double z0 = st.pairs[2 * j], y0 = st.pairs[2 * j + 1];
        const double z1 = st.pairs[2 * k], y1 = st.pairs[2 * k + 1];
        A += (y0 + y1) * (z1 - z0) / 2.0;
        P += std::hypot(y1 - y0, z1 - z0);
        widest = std::max(widest, std::fabs(y1));
    }
    return P > 0 && widest > 1e-3 * P && std::fabs(A) <= 1e-5 * P * P;
}

// "1, 4 to 6 and 9": station numbers in ranges.
std::string StationList(const std::vector<int>& numbers)
{
    std::vector<std::string> parts;
    for (size_t i = 0; i < numbers.size();) {
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
        parts.push_back(j == i ? std::to_string(numbers[i])
                               : std::to_string(numbers[i]) + (j == i + 1 ? ", " : " to ") + std::to_string(numbers[j]));
        i = j + 1;
    }
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : (i + 1 == parts.size() ? " and " : ", ")) + parts[i];
    return text;
}

// A station whose straight closing edge, from its last point back to its
// first, leaves area between itself and the centre plane: the integration
// closes each half section by that edge (and the other half by its mirror),
// so the area a closing along the centre plane would take in is left out
// (a station written "from the keel up" to its deck edge loses the triangle
// between the deck edge and the keel). That area is the trapezoid between
// the edge and the centre plane; below a millionth of the square of the
// station's size it is nothing, as for a station that comes back to its
// first point or a closing edge that runs level. Ends within the hull's
// centre-plane tolerance lie on the centre plane (the integration joins
// them to their mirror there): they leave nothing out. A station of one
// point encloses nothing either way.
bool StationEndsOffCentre(const Hull& hull, int s, float onCentreTol)
{
    const int n = hull.StationPointCount[static_cast<size_t>(s)];
    if (n < 2) return false;
    const double y1 = hull.HalfBreadth(s, 1), z1 = hull.Height(s, 1);
    const double yn = hull.HalfBreadth(s, n), zn = hull.Height(s, n);
    if (std::fabs(y1) <= onCentreTol && std::fabs(yn) <= onCentreTol) return false;
    double size = 0;
    for (int p = 1; p <= n; ++p)
        size = std::max({size, std::fabs(static_cast<double>(hull.HalfBreadth(s, p))),
                         std::fabs(static_cast<double>(hull.Height(s, p)))});
    const double leftOut = (std::fabs(y1) + std::fabs(yn)) / 2 * std::fabs(zn - z1);
    return leftOut > 1e-6 * size * size;
}

} // namespace

std::string OffCentreEndsText(const std::vector<int>& stations, int stationCount)
{
    const bool one = stations.size() == 1;
    return "Offset file has " + std::string(one ? "a station that does" : "stations that do") +
           " not begin and end on the centre plane (" + (one ? "station " : "stations ") +
           StationList(stations) + " of " + std::to_string(stationCount) + "). " + (one ? "It is" : "Each is") +
           " closed by a straight line from its last point back to its first, not along the centre plane, "
           "so the area between that line and the centre plane is left out of the section, and out of the "
           "volume and every value computed from it. A station should begin and end on the centre plane "
           "(half-breadth 0), at the keel and at the middle of the deck.";
}

std::string OpenStationsText(const std::vector<int>& open, int stationCount)
{
    const bool one = open.size() == 1;
    return "Offset file has " + std::string(one ? "a station" : "stations") + " that enclose" + (one ? "s" : "") +
           " no area (" + (one ? "station " : "stations ") + StationList(open) + " of " +
           std::to_string(stationCount) +
           "): " + (one ? "its outline runs" : "their outlines run") +
           " out along the hull and back along the same points, as when the offsets are saved without "
           "a deck line. The volume, the wetted surface and every value from them would not be the "
           "hull's. Save the offsets again with the deck added. File will not be opened.";
}

namespace {

bool ReadOffsets(Hull& hull, FlotanHost& host, const std::string& path)
{
    std::string data, error;
    if (!ReadRegularFile(path, kMaxOffsetBytes, data, error)) {
        host.ShowMessage("Error: " + error, MessageKind::Error);
        return false;
    }

    // Line 1, whole: the title line.
    size_t eol = data.find_first_of("\r\n");
    std::string line1 = data.substr(0, eol == std::string::npos ? data.size() : eol);
    size_t next = eol == std::string::npos ? data.size() : eol + 1;
    if (eol != std::string::npos && data[eol] == '\r' && next < data.size() && data[next] == '\n') ++next;
    hull.TitleMessage = line1;

    TokenStream in(data, next, 2);
    Token t;
    auto refuse = [&](const std::string& what) {
        host.ShowMessage(Refusal(what), MessageKind::Exclamation);
        return false;
    };
    auto unreadable = [&](const Token& tok) {
        return refuse("has an unreadable number \"" + tok.text + "\" at line " + std::to_string(tok.line));
    };
    auto endedEarly = [&](const std::string& before) {
        return refuse("ends at line " + std::to_string(in.Line()) + " before " + before);
    };

    long long n = 0, ignored = 0;
    if (!in.Next(t)) return endedEarly("the station count");
    if (!ParseInteger(t.text, n)) return unreadable(t);
    if (n > 32767) return refuse("has " + std::to_string(n) + " stations, more than 32767, at line " + std::to_string(t.line));
    if (!in.Next(t)) return endedEarly("the station count is complete");
    if (!ParseInteger(t.text, ignored) || ignored < -32768 || ignored > 32767) return unreadable(t);

    std::vector<StationData> stations;
    int maxPoints = 0;
    long long maxStation = 0, totalPoints = 0;
    if (n >= 1) stations.resize(static_cast<size_t>(n));
    for (long long s = 1; s <= n; ++s) {
        StationData& st = stations[static_cast<size_t>(s - 1)];
        const std::string which = "station " + std::to_string(s) + " of " + std::to_string(n) + " is complete";
        if (!in.Next(t)) return endedEarly(which);
        if (!ParseReal(t.text, st.x)) return unreadable(t);
        if (!in.Next(t)) return endedEarly(which);
        long long c = 0;
        if (!ParseInteger(t.text, c)) return unreadable(t);
        if (c < 0 || c > 32767)
            return refuse("has the point count " + t.text + " for station " + std::to_string(s) + " at line " +
                          std::to_string(t.line));
        st.count = static_cast<int16_t>(c);
        st.pairs.resize(static_cast<size_t>(2 * c));
        for (long long k = 0; k < 2 * c; ++k) {
            if (!in.Next(t)) return endedEarly(which);
            if (!ParseReal(t.text, st.pairs[static_cast<size_t>(k)])) return unreadable(t);
        }
        if (s == 1 || c > maxPoints) {
            maxPoints = static_cast<int>(c);
            maxStation = s;
        }
        totalPoints += c;
    }

    if (n < 1) {
        host.ShowMessage(texts::NoStations, MessageKind::Exclamation);
        return false;
    }
    if (maxPoints == 1) {
        host.ShowMessage(texts::OnePoint, MessageKind::Exclamation);
        return false;
    }
    if (maxPoints < 1) return refuse("contains no points");
    // The point arrays are rectangular (stations by the largest point
    // count), and the position arrays twice as wide: a few stations with
    // many points and many stations with few would ask for gigabytes.
    constexpr long long kMaxEntries = 1LL << 24;
    if (n * static_cast<long long>(maxPoints) > kMaxEntries)
        return refuse("has " + std::to_string(n) + " stations of up to " + std::to_string(maxPoints) +
                      " points, more than can be held");
    // The arrays must stay in proportion to the points the file holds: one
    // station with far more points than the others would make every station
    // as wide as it. Such a file is refused, naming that station, before
    // anything is allocated for it.
    constexpr long long kSlackEntries = 1LL << 16;
    if (n * static_cast<long long>(maxPoints) > 8 * totalPoints + kSlackEntries)
        return refuse("has " + std::to_string(maxPoints) + " points at station " + std::to_string(maxStation) +
                      ", too many beside the " + std::to_string(totalPoints) + " points of all " +
                      std::to_string(n) + " stations");

    // The integration takes the stations in the order of the file as
    // running along x: a station aft of the one before it turns the slices
    // between them inside out, and a file listed from x = 20 down to 0 would
    // give a negative volume. Such a file is refused, naming the stations.
    std::vector<int> backwards;
    for (int s = 2; s <= static_cast<int>(n); ++s)
        if (stations[static_cast<size_t>(s - 1)].x < stations[static_cast<size_t>(s - 2)].x) backwards.push_back(s);
    if (!backwards.empty()) {
        const bool one = backwards.size() == 1;
        host.ShowMessage("Offset file lists its stations out of order: " + std::string(one ? "station " : "stations ") +
                             StationList(backwards) + " of " + std::to_string(n) + " lie" + (one ? "s" : "") +
                             " at a smaller x than the station before. The stations must be listed with x "
                             "increasing. File will not be opened.",
                         MessageKind::Exclamation);
        return false;
    }

    std::vector<int> open;
    for (int s = 1; s <= static_cast<int>(n); ++s)
        if (StationIsOpen(stations[static_cast<size_t>(s - 1)])) open.push_back(s);
    if (!open.empty()) {
        host.ShowMessage(OpenStationsText(open, static_cast<int>(n)), MessageKind::Exclamation);
        return false;
    }
    // A section whose outline runs the other way round (from the deck down
    // to the keel, or out on the other side of the centre plane) has a
    // negative area, and the hull a negative volume and displacement.
    std::vector<int> turned;
    for (int s = 1; s <= static_cast<int>(n); ++s) {
        double A = 0, P = 0;
        SectionArea(stations[static_cast<size_t>(s - 1)], A, P);
        if (A < -1e-5 * P * P) turned.push_back(s);
    }
    if (!turned.empty()) {
        const bool one = turned.size() == 1;
        host.ShowMessage("Offset file has " + std::string(one ? "a station" : "stations") + " whose outline" +
                             (one ? " runs" : "s run") + " the other way round (" + (one ? "station " : "stations ") +
                             StationList(turned) + " of " + std::to_string(n) +
                             "): from the deck down to the keel, or on the other side of the centre plane. "
                             "The areas and the volume would come out negative. File will not be opened.",
                         MessageKind::Exclamation);
        return false;
    }

    // The title: the text after the first blank of line 1, without its
    // leading blanks; a line without a blank is kept whole.
    std::string title = line1;
    title.erase(0, title.find_first_not_of(' ') == std::string::npos ? title.size() : title.find_first_not_of(' '));
    const size_t blank = title.find(' ');
    if (blank != std::string::npos) {
        title = title.substr(blank + 1);
        const size_t nb = title.find_first_not_of(' ');
        title = nb == std::string::npos ? std::string() : title.substr(nb);
    }
    hull.TitleMessage = title;

    const int count = static_cast<int>(n);
    hull.StationCount = count;
    hull.StationX.assign(static_cast<size_t>(count) + 1, 0.0f);
    hull.StationPointCount.assign(static_cast<size_t>(count) + 1, 0);
    hull.Height.Resize(count, maxPoints);
    hull.HalfBreadth.Resize(count, maxPoints);
    for (int s = 1; s <= count; ++s) {
        const StationData& st = stations[static_cast<size_t>(s - 1)];
        hull.StationX[static_cast<size_t>(s)] = st.x / 100.0f;
        hull.StationPointCount[static_cast<size_t>(s)] = st.count;
        for (int p = 1; p <= st.count; ++p) {
            hull.Height(s, p) = st.pairs[static_cast<size_t>(2 * (p - 1))] / 100.0f;
            hull.HalfBreadth(s, p) = st.pairs[static_cast<size_t>(2 * (p - 1) + 1)] / 100.0f;
        }
    }
    // Stations closed off the centre plane are measured as the file gives
    // them, but never without a word: the file opens after the warning.
    std::vector<int> offCentre;
    const float onCentreTol = Module1::CentrePlaneTolerance(hull);
    for (int s = 1; s <= count; ++s)
        if (StationEndsOffCentre(hull, s, onCentreTol)) offCentre.push_back(s);
    if (!offCentre.empty()) host.ShowMessage(OffCentreEndsText(offCentre, count), MessageKind::Exclamation);
    // Arrays derived from the old offsets no longer fit.
    hull.TransformedX.Resize(0, 0);
    hull.TransformedY.Resize(0, 0);
    hull.TransformedZ.Resize(0, 0);
    hull.DeckEdgePoint.clear();
    return true;
}

} // namespace

bool ReadOffsetFile(Hull& hull, FlotanHost& host, const std::string& path)
{
    // An allocation failure ends the read with a message, never the process.
    try {
        return ReadOffsets(hull, host, path);
    } catch (const std::bad_alloc&) {
        host.ShowMessage("Error: Out of memory", MessageKind::Error);
        return false;
    }
}

} // namespace flotan
