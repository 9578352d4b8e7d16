// The settings file (".fls"): one Key=Value line per input of a hull, its
// reader, the search for the offset file it names, and the test whether the
// inputs in memory differ from what was saved.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "file_access.h"
#include "flotan/equilibrium.h"
#include "flotan/number_text.h"
#include "flotan/settings.h"

namespace flotan {

namespace {

constexpr const char *kAxis[3] = {"X", "Y", "Z"};

std::string Bool(bool v) { return v ? "TRUE" : "FALSE"; }

std::string Trimmed(const std::string &s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Splits text into lines; LF, CRLF and CR all end a line.
std::vector<std::string> SplitLines(const std::string &data) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

// A settings file holds 42 short lines; anything much larger is no settings
// file and is refused before it is read.
constexpr size_t kMaxSettingsBytes = 1 << 20;

float ReadNumber(const std::string &value) {
    return static_cast<float>(Module1::TextToNumber(Module1::CleanNumberText(value)));
}

// The value in memory behind each numeric key, for the writer and the
// changed test.
bool NumberOfKey(const Hull &h, const std::string &key, float &v) {
    if (key == "ScaleFactor")
        v = h.ScaleFactor;
    else if (key == "SpecWt")
        v = h.SpecWt;
    else if (key == "Sink")
        v = h.Sink;
    else if (key == "Trim")
        v = -h.Trim;
    else if (key == "Heel")
        v = h.Heel;
    else if (key == "EquilibriumHeel")
        v = h.EquilibriumHeel;
    else if (key == "XCG")
        v = h.CG[0][0];
    else if (key == "YCG")
        v = h.CG[1][0];
    else if (key == "ZCG")
        v = h.CG[2][0];
    else if (key == "Displ")
        v = h.Displ;
    else if (key.size() == 11 && key.rfind("CritPt", 0) == 0 && key[6] >= '1' && key[6] <= '6' &&
             key.compare(8, 3, "Pos") == 0 && (key[7] == 'X' || key[7] == 'Y' || key[7] == 'Z')) {
        v = h.CritPtPos[key[6] - '1'][key[7] - 'X'];
    } else {
        return false;
    }
    return true;
}

bool FlagOfKey(const Hull &h, const std::string &key, bool &v) {
    if (key == "BowAtLowerX")
        v = h.BowAtLowerX;
    else if (key == "SinkFree")
        v = h.SinkFree;
    else if (key == "TrimFree")
        v = h.TrimFree;
    else if (key == "HeelFree")
        v = h.HeelFree;
    else
        return false;
    return true;
}

bool TextOfKey(const Hull &h, const std::string &key, std::string &v) {
    if (key == "LengthUnit")
        v = h.LengthUnit;
    else if (key == "WeightUnit")
        v = h.WeightUnit;
    else if (key.size() == 11 && key.rfind("CritPt", 0) == 0 && key[6] >= '1' && key[6] <= '6' &&
             key.compare(7, 4, "Name") == 0)
        v = h.CritPtName[key[6] - '1'];
    else
        return false;
    return true;
}

// Text values are written as they stand wherever that reads back: older
// files hold them so, Windows paths with their backslashes among them. A
// value that would not read back as itself (one holding a line break,
// which would end its line and start a key of its own, or another control
// character, or one that begins with a double quote, which would be taken
// for the quoted form) is written between double quotes, with \\, \", \r,
// \n, \t, and \xHH for the other control characters. Such a value always
// holds an escape, so a quoted text without one, as an older file may hold
// it, is no quoted form and is taken as it stands.
bool NeedsQuotes(const std::string &v) {
    if (!v.empty() && v.front() == '"') return true;
    for (const char c : v)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

std::string TextForFile(const std::string &v) {
    if (!NeedsQuotes(v)) return v;
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char c : v) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"')
            out += '\\', out += c;
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (u < 0x20 || u == 0x7f)
            out += "\\x", out += hex[u >> 4], out += hex[u & 15];
        else
            out += c;
    }
    return out + '"';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The text a value of the file stands for: the quoted form above decoded,
// anything else as it stands.
std::string TextFromFile(const std::string &v) {
    if (v.size() < 3 || v.front() != '"' || v.back() != '"') return v;
    std::string out;
    bool escaped = false;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        const char c = v[i];
        if (c == '"') return v;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i + 2 >= v.size()) return v; // a backslash before the closing quote
        escaped = true;
        const char e = v[++i];
        if (e == '\\' || e == '"')
            out += e;
        else if (e == 'r')
            out += '\r';
        else if (e == 'n')
            out += '\n';
        else if (e == 't')
            out += '\t';
        else if (e == 'x' && i + 3 < v.size() && HexDigit(v[i + 1]) >= 0 && HexDigit(v[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(v[i + 1]) * 16 + HexDigit(v[i + 2]));
            i += 2;
        } else {
            return v;
        }
    }
    return escaped ? out : v;
}

// File name after the last folder separator ("/" here, "\" in names
// written on Windows).
std::string FileTitle(const std::string &path) {
    const size_t p = path.find_last_of("/\\");
    return p == std::string::npos ? path : path.substr(p + 1);
}

} // namespace

const std::vector<std::string> &SettingsKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k = {
            "IDMessage",   "OffsetFile", "ScaleFactor", "LengthUnit", "WeightUnit",      "SpecWt",
            "BowAtLowerX", "Sink",       "Trim",        "Heel",       "EquilibriumHeel", "XCG",
            "YCG",         "ZCG",        "Displ",       "SinkFree",   "TrimFree",        "HeelFree"};
        for (int n = 1; n <= 6; ++n) {
            const std::string p = "CritPt" + std::to_string(n);
            k.push_back(p + "Name");
            for (const char *a : kAxis)
                k.push_back(p + a + "Pos");
        }
        return k;
    }();
    return keys;
}

bool BrowseOffsetFile(FlotanHost &host, std::string &path) {
    std::string chosen;
    if (!host.ChooseOpenFile("Offset Files (*.ofe)|*.ofe", path, chosen)) return false;
    path = chosen;
    return true;
}

bool CheckOffsetFile(FlotanHost &host, std::string &path) {
    int err = 0;
    if (path.empty()) {
        err = EACCES; // an empty path counts as a path access error
    } else {
        // Opened without blocking and closed again: a FIFO or a device is
        // no offset file, and counts as a path that names none.
        err = CheckRegularFile(path);
        if (err == 0) return true;
        if (err == EINVAL) err = EISDIR;
    }
    std::string question;
    if (err == ENOENT || err == ENOTDIR)
        question = texts::OffsetNotFound;
    else if (err == EACCES || err == EISDIR || err == ENAMETOOLONG || err == ELOOP || err == EPERM)
        question = texts::OffsetNotGiven;
    else {
        host.ShowMessage(std::string("Error: ") + std::strerror(err), MessageKind::Error);
        return false;
    }
    if (!host.AskYesNo(question, texts::QuitMethod)) return false;
    return BrowseOffsetFile(host, path);
}

namespace {

bool ReadSettings(Hull &h, FlotanHost &host, const std::string &path) {
    std::string data, error;
    if (!ReadRegularFile(path, kMaxSettingsBytes, data, error)) {
        host.ShowMessage("Error: " + error, MessageKind::Error);
        return false;
    }
    if (data.empty()) {
        host.ShowMessage("Error: Input past end of file", MessageKind::Error);
        return false;
    }
    const std::vector<std::string> lines = SplitLines(data);

    // A number beyond single precision has no place on a hull: the file
    // is refused with the key and its value.
    auto tooLarge = [&](const std::string &key, const std::string &value) {
        host.ShowMessage("The settings file " + FileTitle(path) + " was not opened. The value " + value +
                             " of " + key + " is larger than Flotan can hold (" +
                             Module1::SettingsNumberText(3.402823e38f) + " at most).",
                         MessageKind::Exclamation);
        return false;
    };
    std::string offsetFile;
    bool displRead = false;
    for (const std::string &line : lines) {
        const size_t p = line.find('=');
        if (p != std::string::npos && line.compare(0, p, "OffsetFile") == 0 && p == 10) {
            offsetFile = TextFromFile(line.substr(p + 1));
            break;
        }
    }
    if (!CheckOffsetFile(host, offsetFile)) return false;
    h.OffsetFilePath = offsetFile;
    h.OffsetFileTitle = FileTitle(offsetFile);

    for (const std::string &line : lines) {
        const size_t p = line.find('=');
        if (p == std::string::npos) continue;
        const std::string key = line.substr(0, p);
        const std::string value = line.substr(p + 1);
        const std::string text = TextFromFile(value);
        float dummy;
        bool flag;
        std::string stored;
        if (key == "IDMessage") {
            host.SetIDMsgText(text);
        } else if (key == "LengthUnit") {
            h.LengthUnit = text;
        } else if (key == "WeightUnit") {
            h.WeightUnit = text;
        } else if (TextOfKey(h, key, stored)) {
            h.CritPtName[key[6] - '1'] = text;
        } else if (key == "Trim") {
            h.Trim = -ReadNumber(value);
            if (!std::isfinite(h.Trim)) return tooLarge(key, value);
        } else if (key != "OffsetFile" && NumberOfKey(h, key, dummy)) {
            const float v = ReadNumber(value);
            if (!std::isfinite(v)) return tooLarge(key, value);
            if (key == "ScaleFactor") {
                // A factor of 0 folds the hull into a point and a negative
                // one turns it inside out (a negative volume): both refused.
                if (!(v > 0.0f)) {
                    host.ShowMessage("The settings file " + FileTitle(path) + " was not opened. The ScaleFactor " +
                                         Trimmed(value) + " is not a number greater than 0.",
                                     MessageKind::Exclamation);
                    return false;
                }
                h.ScaleFactor = v;
            } else if (key == "SpecWt")
                h.SpecWt = v;
            else if (key == "Sink")
                h.Sink = v;
            else if (key == "Heel")
                h.Heel = v;
            else if (key == "EquilibriumHeel")
                h.EquilibriumHeel = v;
            else if (key == "XCG")
                h.CG[0][0] = v;
            else if (key == "YCG")
                h.CG[1][0] = v;
            else if (key == "ZCG")
                h.CG[2][0] = v;
            else if (key == "Displ")
                h.Displ = v, displRead = true;
            else
                h.CritPtPos[key[6] - '1'][key[7] - 'X'] = v;
        } else if (FlagOfKey(h, key, flag)) {
            const bool v = value == "TRUE";
            if (key == "BowAtLowerX")
                h.BowAtLowerX = v;
            else if (key == "SinkFree")
                h.SinkFree = v;
            else if (key == "TrimFree")
                h.TrimFree = v;
            else
                h.HeelFree = v;
        }
    }
    // Water that weighs nothing, or a weight to float that no hull floats
    // at, is refused with the value; the hull in memory stays as it was.
    // (In fixed position mode the displacement is measured, not floated.)
    const std::string problem = Module1::FloatingInputProblem(h);
    const bool badWater = !std::isfinite(h.SpecWt) || !(h.SpecWt > 1e-8f);
    if (!problem.empty() && (badWater || (h.SinkFree && displRead))) {
        host.ShowMessage("The settings file " + FileTitle(path) + " was not opened. " + problem,
                         MessageKind::Exclamation);
        return false;
    }
    return true;
}

} // namespace

bool ReadSettingsFile(Hull &h, FlotanHost &host, const std::string &path) {
    // An allocation failure ends the read with a message, never the process.
    try {
        return ReadSettings(h, host, path);
    } catch (const std::bad_alloc &) {
        host.ShowMessage("Error: Out of memory", MessageKind::Error);
        return false;
    }
}

namespace Module1 {

bool WriteSettingsFile(const Hull &h, FlotanHost &host, const std::string &path, std::string *error) {
    std::string out;
    for (const std::string &key : SettingsKeys()) {
        std::string value;
        float number;
        bool flag;
        if (key == "IDMessage")
            value = TextForFile(host.IDMsgText());
        else if (key == "OffsetFile")
            value = TextForFile(h.OffsetFilePath);
        else if (TextOfKey(h, key, value))
            value = TextForFile(value);
        else if (FlagOfKey(h, key, flag))
            value = Bool(flag);
        else if (NumberOfKey(h, key, number))
            value = SettingsNumberText(number);
        out += key + "=" + value + "\r\n";
    }

    // Written to a temporary file beside the target, then renamed over it,
    // so that a failed write never leaves a truncated settings file.
    std::string why;
    if (!ReplaceFile(path, out, why)) {
        if (error) *error = path + ": " + why;
        return false;
    }
    return true;
}

bool SettingsChanged(const Hull &h, FlotanHost &host) {
    constexpr float tol = 0.00001f;
    auto differs = [&](float a, float b) { return std::fabs(a - b) > tol; };

    if (Trimmed(h.SettingsFileTitle).empty()) {
        if (host.IDMsgText() != h.TitleMessage) return true;
        if (differs(h.ScaleFactor, 1.0f)) return true;
        if (differs(h.SpecWt, h.OpenedSpecWt)) return true;
        if (h.LengthUnit != h.OpenedLengthUnit || h.WeightUnit != h.OpenedWeightUnit) return true;
        if (!h.BowAtLowerX) return true;
        if (differs(h.Sink, h.OpenedSink) || differs(h.Trim, h.OpenedTrim) || differs(h.Heel, h.OpenedHeel))
            return true;
        for (int i = 0; i < 3; ++i)
            if (differs(h.CG[i][0], h.OpenedCG[i])) return true;
        if (h.SinkFree != h.OpenedSinkFree || h.TrimFree != h.OpenedTrimFree ||
            h.HeelFree != h.OpenedHeelFree)
            return true;
        for (int i = 0; i < 6; ++i) {
            if (!Trimmed(h.CritPtName[i]).empty()) return true;
            for (int a = 0; a < 3; ++a)
                if (differs(h.CritPtPos[i][a], 0.0f)) return true;
        }
        return false;
    }

    std::string data, error;
    // A settings file that can no longer be read cannot hold the inputs.
    if (!ReadRegularFile(h.SettingsFilePath, kMaxSettingsBytes, data, error)) return true;
    for (const std::string &line : SplitLines(data)) {
        const size_t p = line.find('=');
        if (p == std::string::npos) continue;
        const std::string key = line.substr(0, p);
        const std::string value = line.substr(p + 1);
        float number;
        bool flag;
        std::string text;
        if (key == "IDMessage") {
            if (Trimmed(TextFromFile(value)) != Trimmed(host.IDMsgText())) return true;
        } else if (TextOfKey(h, key, text)) {
            if (TextFromFile(value) != text) return true;
        } else if (key == "EquilibriumHeel" || key == "Displ") {
            continue;
        } else if (NumberOfKey(h, key, number)) {
            // Numbers compare as the writer's texts. A stored text written
            // with "," as separator is first brought to the writer's form.
            const std::string stored = Trimmed(value);
            const std::string mine = SettingsNumberText(number);
            if (stored != mine && SettingsNumberText(ReadNumber(stored)) != mine) return true;
        } else if (FlagOfKey(h, key, flag)) {
            if ((value == "TRUE") != flag) return true;
        }
    }
    return false;
}

} // namespace Module1

} // namespace flotan
