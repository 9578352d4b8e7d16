// Components: saving a group of objects with the outside objects it is built
// on to a component file, reading such a file, inserting its objects into a
// model under a prefix (the names in each record renamed at the positions the
// type's pattern marks as names, never by blind text replacement), placing
// them by scales and a frame, and contracting and expanding tracked
// components.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/mixed_hash.h"
#include "core/evaluators.h"
#include "core/kx_internal.h"
#include "core/transform_services.h"
#include "kxkernel/access.h"
#include "kxkernel/attributes.h"
#include "kxkernel/components.h"
#include "kxkernel/dependency.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/formula.h"
#include "kxkernel/model.h"
#include "kxkernel/model_file.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/naming.h"
#include "kxkernel/object.h"
#include "kxkernel/replace.h"
#include "kxkernel/units.h"
#include "modelfile/file_access.h"

namespace {

// A letter's position in this string is its rank in kx_MakeComponentFromSS: when an outside object
// is used under several letters, the one standing earliest here is kept. So 'h' (position 1) wins
// over 'X' (position 14).
constexpr const char *kAlphabet = "qhremGWSpFnNlLXyajCcZsAJRzEMBukvwXxoIDOQ";
// These attributes sit on the ObjectList that tracks an inserted component: createObjects writes
// them, kx_ExpandComponent reads them back to load the component again, and kx_FreezeComponent
// deletes them. The presence of this one alone makes hasComponentFile accept a list.
constexpr const char *kAttrFile = "KXK_COMPfile";
constexpr const char *kAttrScale[3] = {"KXK_COMPscaleX", "KXK_COMPscaleY", "KXK_COMPscaleZ"};
constexpr const char *kAttrSupport = "KXK_COMPsupport";
constexpr const char *kAttrPrefix = "KXK_COMPprefix";

// The letters for which kx_MakeComponentFromSS writes the word "real" itself instead of asking
// kx_PatternCharService for a description.
bool isRealLetter(char c) { return c == 'K' || c == 'd' || c == 'f' || c == 't'; }
// Letters that take up no item of an object, so forEachItemLetter drops them, together with 'g',
// before it counts positions.
bool isIntegerLetter(char c) { return c == 'i' || c == 'T' || c == 'b'; }

// Calls fn(item index, pattern letter) for each supports-and-reals item of
// the object in pattern order; list letters repeat for every list item.
template <class Fn> void forEachItemLetter(kx_OBJ o, Fn fn) {
    // The pattern is split into the letters outside the parentheses, which are used once, and
    // those inside, which repeat. Both strings hold only letters that stand for an item, so an
    // item index can be used on them directly.
    char pat[32] = {0};
    kx_GetTypePattern(kx_GetObjectType(o), pat);
    std::string fixed, list;
    bool inList = false;
    for (const char *p = pat; *p; ++p) {
        if (*p == '(')
            inList = true;
        else if (*p == ')')
            inList = false;
        else if (isIntegerLetter(*p) || *p == 'g')
            continue;
        else
            (inList ? list : fixed) += *p;
    }
    // With fixed letters "pf" and list letters "hK", items 0 to 4 get p, f, h, K, h: item 4 is (4
    // - 2) % 2 = 0 in the list. An item past the fixed letters of a pattern without a list gets
    // letter 0, so fn must accept that.
    const int n = kx_NReals(o) + kx_NSupports(o);
    for (int i = 0; i < n; ++i) {
        char letter = 0;
        if (size_t(i) < fixed.size())
            letter = fixed[size_t(i)];
        else if (!list.empty())
            letter = list[(size_t(i) - fixed.size()) % list.size()];
        fn(i, letter);
    }
}

// The record is made in two calls, the first without a buffer to learn the size and the second to
// fill it. A failure in either gives an empty string, and the final resize cuts the string at its
// terminator so that no zero bytes end up in joined text.
std::string recordOf(kx_OBJ o, int precision) {
    const int n = kx_GetObjectSyntax(o, precision, nullptr);
    if (n <= 0) return std::string();
    std::string s(size_t(n), '\0');
    if (kx_GetObjectSyntax(o, precision, s.data()) != 0) return std::string();
    s.resize(std::strlen(s.c_str()));
    return s;
}

// The casts to unsigned char here and in the other text helpers are needed because std::isspace is
// undefined for negative char values, which bytes above 127 can be.
std::string trim(const std::string &s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

// Runs of white space count as one separator, so the result never holds an empty word, and a blank
// text gives an empty vector.
std::vector<std::string> words(const std::string &s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
            ++i;
        size_t j = i;
        while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j])))
            ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Takes "\n", "\r\n" and a lone "\r" as line ends. An empty line in the middle of the file returns
// true with an empty string; false comes only when the file ends with nothing read, so a last line
// without a line end is still delivered.
bool readLine(FILE *f, std::string &line) {
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n') return true;
        if (c == '\r') {
            const int d = std::fgetc(f);
            // After a lone "\r" this character already belongs to the next line and must go back
            // to the stream.
            if (d != '\n' && d != EOF) std::ungetc(d, f);
            return true;
        }
        line += char(c);
    }
    return !line.empty();
}

// Tells where a name ends in the argument part of a record. The operators are in the set, so "a-b"
// is two names. A zero byte is no name character either, since std::strchr also finds the
// terminator of the set.
bool isNameChar(char c) {
    return !std::isspace(static_cast<unsigned char>(c)) && !std::strchr(".,;:/*?(){}+-^\"", c);
}

// The end of the decimal number that starts at position i (digits, a
// fraction, an exponent with its sign), or i when none starts there.
size_t numberLength(const std::string &t, size_t i) {
    auto digit = [&](size_t k) { return k < t.size() && std::isdigit(static_cast<unsigned char>(t[k])); };
    size_t k = i;
    bool any = false;
    while (digit(k)) {
        ++k;
        any = true;
    }
    if (k < t.size() && t[k] == '.') {
        ++k;
        while (digit(k)) {
            ++k;
            any = true;
        }
    }
    // At least one digit is required, so a lone "." is not taken for a number.
    if (!any) return i;
    // The exponent counts only when a digit follows it: "1.5e-3" has length 6, while in "2e" the
    // number ends after the 2 and the caller can see that more of the word is left.
    if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
        size_t e = k + 1;
        if (e < t.size() && (t[e] == '+' || t[e] == '-')) ++e;
        if (digit(e)) {
            while (digit(e))
                ++e;
            k = e;
        }
    }
    return k;
}

// Renames the names of one record: its own name, and the words at the
// argument positions of its pattern (after "/"); in Variable and Formula
// records every name word of the value, range or expression. Quoted texts,
// numbers, unit words and keywords stay as they are.
std::string renameRecord(const std::string &text, const std::unordered_map<std::string, std::string, kxb::MixedHash> &map) {
    // Whole words are looked up, so a name that only contains a mapped name is left alone, and a
    // name not in the map passes through unchanged.
    auto lookup = [&](const std::string &w) -> const std::string * {
        auto it = map.find(w);
        return it == map.end() ? nullptr : &it->second;
    };
    // Only the type word and the name are needed here, so splitting the first 200 characters is
    // enough. A text with fewer than two words is returned as it came.
    const std::vector<std::string> head = words(text.substr(0, std::min(text.size(), size_t(200))));
    if (head.size() < 2) return text;
    const std::string type = head[0];
    std::string out;
    size_t i = 0;
    // Type word and the name.
    auto copySpaces = [&]() {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            out += text[i++];
    };
    auto takeWord = [&]() {
        size_t j = i;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])))
            ++j;
        std::string w = text.substr(i, j - i);
        i = j;
        return w;
    };
    copySpaces();
    out += takeWord();
    copySpaces();
    {
        // The object's own name runs to the next white space, not to the next character that
        // isNameChar refuses, so it is looked up as the same word that kx_ParseComponentText
        // stored.
        std::string w = takeWord();
        const std::string *r = lookup(w);
        out += r ? *r : w;
    }
    // The rest of the head up to "/", with quoted texts skipped whole.
    while (i < text.size() && text[i] != '/') {
        // A "/" inside quotes must not end the head. A quote that is never closed runs to the end
        // of the text.
        if (text[i] == '"') {
            size_t j = text.find('"', i + 1);
            j = j == std::string::npos ? text.size() : j + 1;
            out += text.substr(i, j - i);
            i = j;
            continue;
        }
        out += text[i++];
    }
    // A record without "/" has no arguments, so only its own name has been changed.
    if (i >= text.size()) return out;
    out += text[i++]; // the "/"
    const bool expression = type == "Variable" || type == "Formula";
    // Argument tokens: a name word is renamed where it stands for an
    // argument; in a Variable the unit word after the value stays.
    int argument = 0;
    // Two states guard unit words. In "Variable v / 2.5 in" the number is argument 0 and sets
    // afterValue, so "in" is copied even if the map holds an object of that name. Inside braces
    // names are renamed whatever afterValue says, and an opening parenthesis clears it.
    bool afterValue = false, inBraces = false;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            size_t j = text.find('"', i + 1);
            j = j == std::string::npos ? text.size() : j + 1;
            out += text.substr(i, j - i);
            i = j;
            continue;
        }
        if (!isNameChar(c)) {
            if (c == '{') inBraces = true;
            if (c == '}') inBraces = false;
            if (c == '(' && expression) afterValue = false;
            out += c;
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && isNameChar(text[j]))
            ++j;
        // A number, its exponent sign included, is read as one; a word that
        // only begins like one (a name such as "2e" or "4x1") is a name.
        const size_t numberEnd = numberLength(text, i);
        // In "1e-5" the name scan stops at the minus sign after 2 characters, but numberLength
        // reaches 4, so the whole is a number and j moves on to its end. In "4x1" numberLength
        // reaches 1 of 3, so the word is looked up.
        const bool number = numberEnd >= j;
        if (number) j = numberEnd;
        std::string w = text.substr(i, j - i);
        i = j;
        bool rename = !number;
        if (expression && type == "Variable" && afterValue && !inBraces) rename = false; // the unit word
        // In a Formula, then, only words between braces can be renamed.
        if (expression && type == "Formula" && !inBraces) rename = false;                // the unit word
        if (!number && !inBraces && type == "Variable" && argument == 0) afterValue = true;
        if (number && type == "Variable" && argument == 0) afterValue = true;
        ++argument;
        const std::string *r = rename ? lookup(w) : nullptr;
        out += r ? *r : w;
    }
    return out;
}

void report(kx_MODEL m, int error, const std::string &path, const char *why) {
    // The report borrows the pointers of path and why and lives on the stack, so its content is
    // valid only while the callback runs.
    KXReadReport r{0, m, error, -1, path.c_str(), why, nullptr, nullptr, -1};
    kxi::invokeCallback(KXCB_READ_REPORT, &r);
}

// The component file for a model: separators made "/", the path normalised,
// a relative name taken in the model's folder, and a name that is not there
// looked for beside the model.
std::string resolvePath(kx_MODEL m, const char *fileName) {
    std::string name = fileName;
    // File names written with backslashes would otherwise be one single path element here, and
    // filename() below would return the whole text.
    std::replace(name.begin(), name.end(), '\\', '/');
    namespace fs = std::filesystem;
    char folder[600] = {0};
    const bool hasFolder = kx_GetModelPath(m, folder) == 1 && folder[0];
    fs::path p(name);
    // With the model in /models/a, "parts/bolt" becomes /models/a/parts/bolt. Without a model
    // folder the name stays as given and is taken from the current directory.
    if (hasFolder && p.is_relative()) p = fs::path(folder) / p;
    p = p.lexically_normal();
    struct stat st {};
    // When that file is missing, its bare file name is tried in the model's folder, here
    // /models/a/bolt. If that fails too, the first path is kept, so the error report names the
    // place that was asked for.
    if (hasFolder && ::stat(p.c_str(), &st) != 0) {
        const fs::path beside = (fs::path(folder) / fs::path(name).filename()).lexically_normal();
        if (::stat(beside.c_str(), &st) == 0) p = beside;
    }
    return p.string();
}

FILE *openComponent(kx_MODEL m, const std::string &path) {
    // This first look at the path gives a missing file and a non-regular file their own messages.
    // Each failure is reported as KX_ERR_OPEN_FILE and returns null; on success the caller owns
    // the stream and must close it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        report(m, KX_ERR_OPEN_FILE, path, "component file not found");
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        report(m, KX_ERR_OPEN_FILE, path, "component file is not a regular file");
        return nullptr;
    }
    // Opened without blocking: a FIFO put in the file's place since the
    // check above is refused, not waited on.
    FILE *f = kxr::openRegularFile(path.c_str());
    struct stat fs {};
    // The open stream itself is examined, since the path may name another file by now than it did
    // at the first check.
    if (!f || ::fstat(::fileno(f), &fs) != 0 || !S_ISREG(fs.st_mode)) {
        if (f) std::fclose(f);
        report(m, KX_ERR_OPEN_FILE, path, "component file cannot be read");
        return nullptr;
    }
    return f;
}

s_AttributeDef *ensureAttr(kx_MODEL m, const char *name, int kind) {
    s_AttributeDef *d = nullptr;
    // A definition that exists is returned as it is; kind matters only when the attribute has to
    // be registered.
    if (kx_FindAttribute(m, name, &d) == 0 && d) return d;
    kx_RegisterAttribute(m, name, kind, KX_ATTR_SYSTEM, &d);
    return d;
}

// The list-size attributes a record carries ("A:KXKListCount(1)") are the
// kernel's own: their definitions are registered in a model that has none
// yet, or the record would be refused for an undefined attribute.
void ensureListAttrs(kx_MODEL m, const std::string &text) {
    size_t at = 0;
    while ((at = text.find("A:KXKList", at)) != std::string::npos) {
        // Skipping "A:" leaves the bare attribute name at this position, "KXKListCount" in the
        // example above, and also moves the next search past this match.
        at += 2;
        const size_t end = text.find('(', at);
        if (end == std::string::npos) break;
        ensureAttr(m, text.substr(at, end - at).c_str(), KX_ATTR_INTEGER);
    }
}

// Places created objects: given in the frame's coordinates, they are scaled
// by the factors and carried into the world by the transforms' rules.
void placeObjects(const std::vector<kx_OBJ> &objs, const double scales[3], kx_OBJ frame) {
    // Without a registered service nothing is placed. A null frame or a system object is replaced
    // by kx_DEFAULTOBJECT.
    if (kxi::transformServices().placeObjects)
        kxi::transformServices().placeObjects(objs, scales,
                                              frame && !kx_IsSystemObject(frame) ? frame : kx_DEFAULTOBJECT);
}

std::string nameOf(kx_OBJ o) {
    // System objects keep their names apart from ordinary ones. A missing object gives the invalid
    // object's name, so the result can be put in a record or an attribute in every case.
    const char *nm = !o ? nullptr : kx_IsSystemObject(o) ? kx_SystemObjectName(o) : kx_GetObjectName(o);
    return nm ? nm : kx_INVALIDOBJECT_NAME;
}

// Creates the component's objects from the records after "//Objects":
// supports are renamed to `targets` (the names of the matched objects), the
// component's own objects to the prefixed names.
int createObjects(kx_MODEL m, FILE *f, const std::string &path, int nObjects, int nSupports,
                  const SDAS &names, const char *prefix, const SDAI &lineCounts,
                  const std::vector<std::string> &targets, const double scales[3], kx_OBJ frame,
                  SDAH *createdOut, kx_OBJ *listOut) {
    // Kernel switch 0 decides whether the objects get a tracking list. When it is off, no list is
    // made and listOut receives null.
    const bool tracking = kx_GetKernelSwitch(0) != 0;
    if (tracking) {
        ensureAttr(m, kAttrFile, KX_ATTR_STRING);
        for (const char *s : kAttrScale)
            ensureAttr(m, s, KX_ATTR_DOUBLE);
        ensureAttr(m, kAttrSupport, KX_ATTR_STRING);
        ensureAttr(m, kAttrPrefix, KX_ATTR_STRING);
    }
    std::unordered_map<std::string, std::string, kxb::MixedHash> map;
    // The names come as kx_ParseComponentText orders them, supports first and then the component's
    // own objects. With the prefix "P1_" an own object "hole" maps to "P1_hole", while a support
    // maps to its matched object's name.
    for (int i = 0; i < nSupports; ++i)
        map[names.data[i]] = targets[size_t(i)];
    for (int i = 0; i < nObjects; ++i)
        map[names.data[nSupports + i]] = std::string(prefix) + names.data[nSupports + i];

    // The parser has already read the stream, so it is read again from the start. Everything up to
    // "//Objects", the ancestors' records included, is skipped. From there only lineCounts tells
    // where records end, so the counts must come from this same text.
    std::rewind(f);
    std::string line;
    while (readLine(f, line) && trim(line) != "//Objects") {
    }
    const int suspended = kx_GetModelSuspendLastObj(m);
    // The model's own setting is kept in suspended and put back once the objects and the list
    // exist; an early return added in between would have to restore it too.
    kx_SetModelSuspendLastObj(m, 1);
    SDAH placeholders{0, nullptr};
    std::vector<kx_OBJ> created;
    for (int r = 0; r < nObjects; ++r) {
        std::string text;
        // The lines of a record are joined with a blank, so that words at a line break do not run
        // together.
        for (int k = 0; k < lineCounts.data[r]; ++k) {
            if (!readLine(f, line)) break;
            if (k) text += ' ';
            text += line;
        }
        ensureListAttrs(m, text);
        // Names must be replaced before the record is read, because the text still holds the
        // component's own names. The placeholders collected here are resolved after all records
        // are in.
        kx_OBJ o = kx_CreateObjectFromSyntax(m, renameRecord(trim(text), map).c_str(), &placeholders);
        // A record that yields no object is passed over, and reading goes on with the next one,
        // whose lines follow directly in the file.
        if (!o) {
            kx_Assert("hObj", "kxcomponent", __LINE__);
            continue;
        }
        created.push_back(o);
    }
    // From here on the result can become KX_COMP_UNDEFINED_NAMES or KX_COMP_CYCLE, but neither
    // takes back what was created: the objects stay in the model and carry the error.
    int result = KX_COMP_OK;
    kx_OBJ list = nullptr;
    if (tracking) {
        // The list is named prefix + "List"; when that name is too long or
        // taken, a free "CompList" name, so that every accepted prefix gets
        // a list that holds the tracking attributes (a name of the prefix's
        // own would meet the prefixed names when the list is expanded).
        std::string listName = std::string(prefix) + "List";
        if (int(listName.size()) > kx_OBJNAME_LEN || !kx_IsNameUnique(m, listName.c_str(), nullptr)) {
            char unique[kx_OBJNAME_SIZE] = {0};
            if (kx_MakeUniqueName(m, "CompList", unique)) listName = unique;
        }
        std::string rec = "ObjectList " + listName + " / { ";
        // Objects of type 0 are left out of the list. If no member remains, the record says
        // *EMPTY* in place of names.
        int members = 0;
        for (kx_OBJ o : created)
            if (kx_GetObjectType(o) != 0) {
                rec += std::string(kx_GetObjectName(o)) + " ";
                ++members;
            }
        if (!members) rec += "*EMPTY* ";
        rec += " } ;";
        list = kx_CreateObjectFromSyntax(m, rec.c_str(), nullptr);
        if (list) {
            kx_SetStringAttribute(list, ensureAttr(m, kAttrFile, KX_ATTR_STRING), path.c_str());
            // A factor of 1 is not stored. kx_ExpandComponent starts from 1, 1, 1, so a missing
            // attribute reads back as 1.
            for (int i = 0; i < 3; ++i)
                if (scales[i] != 1.0)
                    kx_SetDoubleAttribute(list, ensureAttr(m, kAttrScale[i], KX_ATTR_DOUBLE), scales[i]);
            // The support names are stored in the file's order with the frame last, for example "A
            // B F1". kx_ExpandComponent splits this text into the chosen objects, and
            // kx_LoadComponent takes the last of them as the frame, so the order must not change.
            std::string sup;
            for (int i = 0; i < nSupports; ++i)
                sup += map[names.data[i]] + " ";
            sup += nameOf(frame);
            kx_SetStringAttribute(list, ensureAttr(m, kAttrSupport, KX_ATTR_STRING), sup.c_str());
            kx_SetStringAttribute(list, ensureAttr(m, kAttrPrefix, KX_ATTR_STRING), prefix);
        }
    }
    // A placeholder still in the model with dependents is a name that never became an object. Each
    // dependent is marked with KX_ERR_UNDEFINED_SUPPORT and pointed at kx_INVALIDOBJECT, and then
    // the placeholder is destroyed.
    for (int i = 0; i < placeholders.count; ++i) {
        kx_OBJ ph = placeholders.data[i];
        if (!IsObjectInModel(ph, m)) continue;
        // The dependents are copied first, so the loop does not walk the placeholder's own array
        // while objects are being changed.
        std::vector<kx_OBJ> deps(ph->deps.data, ph->deps.data + ph->deps.count);
        for (kx_OBJ d : deps) {
            // The remark must be taken before the items are replaced below, while the record still
            // refers to the placeholder.
            kx_SetObjectRemark(d, recordOf(d, -1).c_str());
            // Every item is checked, since one object may use the same placeholder several times.
            // The low bit of kind is tested before value.obj is read.
            for (int k = 0; k < d->sups.reals + d->sups.supports; ++k)
                if ((d->sups.items[k].kind & 1) && d->sups.items[k].value.obj == ph)
                    d->sups.items[k].value.obj = kx_INVALIDOBJECT;
            kx_SetObjectError(d, KX_ERR_UNDEFINED_SUPPORT);
        }
        // The dependents now point elsewhere, so the list is emptied before the placeholder is
        // destroyed.
        kx_RedimSDAH(&ph->deps, 0);
        kx_ObjectDestroy(ph);
        result = KX_COMP_UNDEFINED_NAMES;
    }
    kx_RedimSDAH(&placeholders, 0);
    kx_SetModelSuspendLastObj(m, suspended);
    // Supports are touched for all objects first and cleaned in one call afterwards. An object for
    // which a cycle is found keeps its record as a remark and gets an error of its own.
    SDAH made{0, nullptr};
    for (kx_OBJ o : created) {
        kx_AppendToSDAH(&made, o);
        int cycle = 0;
        kx_TouchSupports(o, &cycle);
        if (cycle) {
            kx_SetObjectRemark(o, recordOf(o, -1).c_str());
            kx_SetObjectError(o, KX_ERR_CYCLIC_DEPENDENCY);
            // An undefined name found earlier outranks a cycle, so that result is not overwritten.
            if (result == KX_COMP_OK) result = KX_COMP_CYCLE;
        }
    }
    kx_CleanSupports(&made);
    kx_RedimSDAH(&made, 0);
    placeObjects(created, scales, frame);
    // The objects are appended to what createdOut already holds.
    if (createdOut)
        for (kx_OBJ o : created)
            kx_AppendToSDAH(createdOut, o);
    if (listOut) *listOut = list;
    return result;
}

// A missing definition and a missing value both give an empty string, so callers cannot tell them
// apart.
std::string stringAttr(kx_OBJ o, const char *name) {
    s_AttributeDef *d = nullptr;
    if (kx_FindAttribute(kx_GetObjectModel(o), name, &d) != 0 || !d) return std::string();
    const char *p = kx_GetStringAttributePtr(o, d);
    return p ? p : "";
}

bool hasComponentFile(kx_OBJ o) {
    s_AttributeDef *d = nullptr;
    return kx_GetObjectType(o) == KX_TYPE_OBJECTLIST &&
           kx_FindAttribute(kx_GetObjectModel(o), kAttrFile, &d) == 0 && d &&
           kx_HasAttrInstance(o, d) == 0; // 0 when the value is there
}

} // namespace

extern "C" {

// If a selected object has an error, the function returns 0 with the selection untouched and those
// objects in errors. Otherwise the selection itself is changed: duplicates are dropped and it is
// sorted by dependency. The support lines and ancestors are optional outputs, ready for
// kx_WriteComponentFile.
int kx_MakeComponentFromSS(SDAH *selection, SDAS *supportLines, SDAH *ancestors, SDAH *errors) {
    if (!selection) return 0;
    if (errors) kx_RedimSDAH(errors, 0);
    bool bad = false;
    for (int i = 0; i < selection->count; ++i)
        if (kx_GetObjectError(selection->data[i]) != 0) {
            bad = true;
            if (errors && !kx_IsInSDAH(errors, selection->data[i]))
                kx_AppendToSDAH(errors, selection->data[i]);
        }
    if (bad) return 0;
    SDAH unique{0, nullptr};
    for (int i = 0; i < selection->count; ++i)
        if (!kx_IsInSDAH(&unique, selection->data[i])) kx_AppendToSDAH(&unique, selection->data[i]);
    // The old array is released before the struct is overwritten. The selection then owns the
    // array of unique, which must therefore not be freed here.
    kx_RedimSDAH(selection, 0);
    *selection = unique;
    kx_TopologicalSort(selection);
    // Outside supports in order of first use, each with its first letter in
    // the pattern alphabet.
    std::vector<kx_OBJ> sups;
    std::unordered_map<kx_OBJ, char> letterOf;
    auto rank = [](char c) {
        // std::strchr also finds the terminator for letter 0, hence the test of c. Letter 0 and
        // letters not in the alphabet rank 1000 and lose to each listed letter.
        const char *p = std::strchr(kAlphabet, c);
        return p && c ? int(p - kAlphabet) : 1000;
    };
    for (int i = 0; i < selection->count; ++i) {
        kx_OBJ o = selection->data[i];
        forEachItemLetter(o, [&](int item, char letter) {
            const s_RealSupItem *it = kx_GetObjectSupportItem(o, item);
            if (!it) return;
            kx_OBJ s = it->value.obj;
            // Only ordinary objects outside the selection are supports of the component; system
            // objects need no support line.
            if (!s || kx_IsSystemObject(s) || kx_IsInSDAH(selection, s)) return;
            // An object of class 9 is described as "real" whatever letter its user's pattern
            // gives, because 'f' passes isRealLetter.
            if (kx_GetObjectClass(s) == 9) letter = 'f';
            auto f = letterOf.find(s);
            if (f == letterOf.end()) {
                sups.push_back(s);
                letterOf[s] = letter;
            } else if (rank(letter) < rank(f->second)) {
                // An object met first under 'p' (rank 8) and then under 'h' (rank 1) ends with
                // 'h'. Its place in sups remains that of its first use.
                f->second = letter;
            }
        });
    }
    if (supportLines) {
        kx_RedimSDAS(supportLines, 0);
        for (kx_OBJ s : sups) {
            const char letter = letterOf[s];
            char desc[64] = {0};
            if (isRealLetter(letter))
                std::strcpy(desc, "real");
            else
                kx_PatternCharService(letter, 0, nullptr, desc);
            // kx_ParseComponentText reads this line back by words: the second gives the pattern
            // letter and the third the name. The four unit powers appended for a real bring the
            // line to seven words, the count the parser looks for, as in "//Support real L1 1 0 0
            // 0".
            std::string line = std::string("//Support ") + desc + " " + kx_GetObjectName(s);
            s_UnitDimensions dims{};
            if (kx_GetObjectClass(s) == 9 && kx_GetRealUnitDimensions(s, &dims) == 0) {
                char buf[64];
                std::snprintf(buf, sizeof buf, " %d %d %d %d", dims.power[0], dims.power[1], dims.power[2],
                              dims.power[3]);
                line += buf;
            }
            kx_AppendToSDAS(supportLines, line.c_str());
        }
    }
    if (ancestors) {
        SDAH supSet{0, nullptr};
        for (kx_OBJ s : sups)
            kx_AppendToSDAH(&supSet, s);
        kx_GetAncestors(&supSet, selection, ancestors);
        // The supports themselves belong among the ancestors too, and as they are added at the end
        // the list has to be sorted again.
        for (kx_OBJ s : sups)
            if (!kx_IsInSDAH(ancestors, s)) kx_AppendToSDAH(ancestors, s);
        kx_TopologicalSort(ancestors);
        kx_RedimSDAH(&supSet, 0);
    }
    return 1;
}

// Extends a selection by the objects it is built on, pass by pass, until nothing new turns up.
// Objects in allowed are where the search stops: they are not gathered, and their own supports are
// not followed through them. Those never met this way go to unused.
int kx_GatherForComponent(FILE *log, const SDAH *selection, SDAH *gathered, const SDAH *allowed,
                          SDAH *unused) {
    if (!selection || !gathered) return 0;
    kx_RedimSDAH(gathered, 0);
    if (unused) kx_RedimSDAH(unused, 0);
    auto fullName = [](kx_OBJ o) {
        char buf[80] = {0};
        kx_GetObjectFullName(o, buf);
        return std::string(buf);
    };
    if (log) {
        char stamp[64] = {0};
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        gmtime_r(&now, &tm);
        std::strftime(stamp, sizeof stamp, "%d %b %Y %H:%M:%S", &tm);
        std::fprintf(log, "%s\n\npass  objects added\n", stamp);
    }
    for (int i = 0; i < selection->count; ++i)
        if (!kx_IsInSDAH(gathered, selection->data[i])) {
            kx_AppendToSDAH(gathered, selection->data[i]);
            if (log) std::fprintf(log, "%4d  %s\n", 0, fullName(selection->data[i]).c_str());
        }
    std::vector<kx_OBJ> used;
    // Each pass looks only at what the pass before added. With 2 selected objects and 3 found in
    // pass 1, pass 2 looks at indexes 2 to 4. An object is gathered once, so the passes come to an
    // end even if supports are shared.
    int from = 0;
    for (int pass = 1;; ++pass) {
        const int end = gathered->count;
        for (int i = from; i < end; ++i) {
            kx_OBJ o = gathered->data[i];
            for (int k = 0; k < kx_NSupports(o); ++k) {
                kx_OBJ s = nullptr;
                kx_GetObjectSup(o, k, &s);
                // An object already gathered is passed over before allowed is consulted, so one
                // that is both selected and allowed counts as unused.
                if (!s || kx_IsSystemObject(s) || kx_IsInSDAH(gathered, s)) continue;
                if (allowed && kx_IsInSDAH(allowed, s)) {
                    if (std::find(used.begin(), used.end(), s) == used.end()) used.push_back(s);
                    continue;
                }
                kx_AppendToSDAH(gathered, s);
                if (log) std::fprintf(log, "%4d  %s\n", pass, fullName(s).c_str());
            }
        }
        from = end;
        if (gathered->count == end) break;
    }
    std::vector<kx_OBJ> notUsed;
    for (int i = 0; allowed && i < allowed->count; ++i)
        if (std::find(used.begin(), used.end(), allowed->data[i]) == used.end())
            notUsed.push_back(allowed->data[i]);
    if (!notUsed.empty() && log) {
        const bool many = notUsed.size() > 1;
        std::fprintf(log, "\nThere %s %d unused support%s:\n", many ? "were" : "was", int(notUsed.size()),
                     many ? "s" : "");
        for (kx_OBJ o : notUsed)
            std::fprintf(log, "%4d  %s\n", 0, fullName(o).c_str());
    }
    for (kx_OBJ o : notUsed)
        if (unused) kx_AppendToSDAH(unused, o);
    return 1;
}

// The ok flag stops all further writing after the first failure. The result is 1 only if each
// write, the flush and the stream's error state are good; the stream is left open for the caller.
int kx_WriteComponentFile(FILE *file, int precision, const char *sourceName, const SDAS *comments,
                          const SDAS *supportLines, const SDAH *objects, const SDAH *ancestors) {
    if (!file || !objects) return 0;
    // kx_ParseComponentText accepts a file only if its first line begins with this word and
    // contains "component", and it takes the second word as the version.
    bool ok = std::fprintf(file, "%s %4.2f component made from %s\n", "Vesmar", 1.34,
                           sourceName ? sourceName : "") > 0;
    char len[3] = {0}, wt[3] = {0};
    // The units are those of the first object's model; without objects both names stay empty.
    if (objects->count) kx_GetUnitNames(kx_GetObjectModel(objects->data[0]), len, wt);
    ok = ok && std::fprintf(file, "//Units: %s %s\n", len, wt) > 0;
    // The blank after the slashes matters: the parser collects lines beginning with "// " as
    // comments, while "//Units:" and "//Support" have none.
    for (int i = 0; ok && comments && i < comments->count; ++i)
        ok = std::fprintf(file, "// %s\n", comments->data[i] ? comments->data[i] : "") > 0;
    for (int i = 0; ok && supportLines && i < supportLines->count; ++i)
        ok = std::fprintf(file, "%s\n", supportLines->data[i]) > 0;
    ok = ok && std::fputs("BeginModel;\n", file) >= 0;
    if (ok && ancestors && ancestors->count) {
        ok = std::fputs("//Ancestors\n", file) >= 0;
        for (int i = 0; ok && i < ancestors->count; ++i) {
            kx_OBJ a = ancestors->data[i];
            // Hidden in the file; the object keeps its visibility.
            const int32_t vis = a->vis;
            // An already negative value stays as it is. The old value is put back before the
            // write, so a failed write cannot leave the object hidden.
            if (kx_IsVisibleType(a->type)) a->vis = -std::abs(vis);
            const std::string rec = recordOf(a, precision);
            a->vis = vis;
            ok = std::fprintf(file, "%s\n", rec.c_str()) > 0;
        }
    }
    ok = ok && std::fputs("//Objects\n", file) >= 0;
    for (int i = 0; ok && i < objects->count; ++i)
        ok = std::fprintf(file, "%s\n", recordOf(objects->data[i], precision).c_str()) > 0;
    ok = ok && std::fputs("EndModel;\n", file) >= 0;
    return ok && std::fflush(file) == 0 && !std::ferror(file) ? 1 : 0;
}

// Returns the number of object records, or 0 when the file is no component. Names receives the
// support names followed by the object names, and lineCounts one entry per record. The caller owns
// *letters and releases it with std::free.
int kx_ParseComponentText(FILE *file, SDAI *lineCounts, SDAS *names, char **letters, SDAI *dims,
                          char *version, SDAS *comments, int *longest) {
    if (letters) *letters = nullptr;
    if (longest) *longest = 0;
    if (!file || !lineCounts || !names) return 0;
    kx_RedimSDAI(lineCounts, 0);
    kx_RedimSDAS(names, 0);
    if (dims) kx_RedimSDAI(dims, 0);
    if (comments) kx_RedimSDAS(comments, 0);
    std::rewind(file);
    std::string line;
    if (!readLine(file, line) || line.size() > 126) return 0;
    line = trim(line);
    if (line.rfind("Vesmar", 0) != 0 || line.find("component") == std::string::npos) return 0;
    const std::vector<std::string> first = words(line);
    // The caller's version buffer must have room for 16 characters, terminator included.
    if (version) std::snprintf(version, 16, "%s", first.size() > 1 ? first[1].c_str() : "");
    // The leading blank shifts the letters by one: support i has its letter at i + 1, and the
    // number of supports is the string's length less 1.
    std::string lett = " ";
    std::vector<std::string> objNames;
    bool inObjects = false;
    int count = 0;
    while (readLine(file, line)) {
        line = trim(line);
        if (line == "EndModel;") break;
        if (!inObjects) {
            if (line == "//Objects") {
                inObjects = true;
            } else if (line.rfind("//Support", 0) == 0) {
                const std::vector<std::string> w = words(line);
                if (w.size() < 3) continue;
                const char letter = kx_SubClassNameToPatternToken(w[1].c_str());
                // A description that gives no pattern letter is taken as 'f'.
                lett += letter ? letter : 'f';
                kx_AppendToSDAS(names, w[2].c_str());
                // Each support adds four numbers, so those of support i start at 4 * i. "//Support
                // real L1 1 0 0 0" has seven words and gives 1, 0, 0, 0; a line of another length
                // gives four zeros.
                for (int k = 0; k < 4; ++k)
                    if (dims) kx_AppendToSDAI(dims, w.size() == 7 ? std::atoi(w[3 + size_t(k)].c_str()) : 0);
            } else if (line.rfind("// ", 0) == 0 && comments) {
                kx_AppendToSDAS(comments, line.c_str() + 3);
            }
            continue;
        }
        // One record: up to the line that ends with ";".
        int n = 1;
        std::string firstLine = line;
        // The line is trimmed before this test, so blanks after the ";" do no harm. The end of the
        // file also ends a record.
        while (line.empty() || line.back() != ';') {
            if (!readLine(file, line)) break;
            line = trim(line);
            // Blank lines inside a record count too, because createObjects reads exactly this many
            // lines again.
            ++n;
        }
        const std::vector<std::string> w = words(firstLine);
        if (w.size() < 2) continue;
        kx_AppendToSDAI(lineCounts, n);
        objNames.push_back(w[1]);
        ++count;
    }
    // The object names are held back until now so that they follow all support names. The longest
    // counts only these, as only they receive the prefix.
    for (const std::string &s : objNames) {
        kx_AppendToSDAS(names, s.c_str());
        if (longest) *longest = std::max(*longest, int(s.size()));
    }
    if (letters) *letters = kxi::dupString(lett.c_str());
    return count;
}

// Finds an object for each support: the chosen ones by position, the rest by name in the model.
// Returns 0 when all can serve, 1 when a named one cannot be used and 2 when a chosen one cannot.
// The first failure decides, and kx_LoadComponent passes the number on as its own result.
int kx_MatchComponentSupports(kx_MODEL model, const char *letters, const SDAS *supportNames,
                              const SDAH *chosen, SDAH *matched) {
    if (!model || !letters || !supportNames || !matched) return 1;
    kx_RedimSDAH(matched, 0);
    int result = 0;
    for (int i = 0; i < supportNames->count; ++i) {
        // The letters begin with a blank, hence i + 1. A support beyond the end of the string is
        // treated as 'f'.
        const char letter = std::strlen(letters) > size_t(i + 1) ? letters[i + 1] : 'f';
        kx_OBJ o = nullptr;
        int fail = 0;
        if (chosen && i < chosen->count) {
            o = chosen->data[i];
            if (!o || !kx_CanServeAs(o, letter, 0)) fail = 2;
        } else {
            o = kx_GetObjectFromName(model, supportNames->data[i]);
            if (!o || !kx_CanServeAs(o, letter, 0)) fail = 1;
        }
        if (fail) {
            // A failed support still gets an entry, so matched keeps the same indexes as
            // supportNames.
            o = kx_INVALIDOBJECT;
            if (!result) result = fail;
        }
        kx_AppendToSDAH(matched, o);
    }
    return result;
}

// All checks come before the first object is created, so a file, support, frame, prefix or name
// that is refused leaves the model's objects as they were. After the file is open, failures only
// set result, and each path runs through the releases at the end.
int kx_LoadComponent(kx_MODEL model, const char *fileName, const SDAH *chosen, const char *prefix,
                     const double scales[3], kx_OBJ *objectList) {
    if (objectList) *objectList = nullptr;
    if (!model || !fileName || !prefix) return KX_COMP_CANNOT_OPEN;
    const double one[3] = {1, 1, 1};
    if (!scales) scales = one;
    const std::string path = resolvePath(model, fileName);
    FILE *f = openComponent(model, path);
    if (!f) return KX_COMP_CANNOT_OPEN;
    SDAI counts{0, nullptr}, dims{0, nullptr};
    SDAS names{0, nullptr};
    char *letters = nullptr;
    int longest = 0;
    const int n = kx_ParseComponentText(f, &counts, &names, &letters, &dims, nullptr, nullptr, &longest);
    int result = KX_COMP_OK;
    SDAH matched{0, nullptr}, supChosen{0, nullptr};
    kx_OBJ frame = kx_DEFAULTOBJECT;
    const int nSup = letters ? int(std::strlen(letters)) - 1 : 0;
    if (n <= 0) result = KX_COMP_NOT_COMPONENT;
    if (!result) {
        // The last chosen object is the frame and those before it are supports: {A, B, F1} gives
        // supports A and B and frame F1. A single chosen object is therefore only the frame, and
        // the supports are then found by name.
        if (chosen && chosen->count > 0) {
            frame = chosen->data[chosen->count - 1];
            for (int i = 0; i < chosen->count - 1; ++i)
                kx_AppendToSDAH(&supChosen, chosen->data[i]);
        }
        SDAS supNames{0, nullptr};
        for (int i = 0; i < nSup; ++i)
            kx_AppendToSDAS(&supNames, names.data[i]);
        result = kx_MatchComponentSupports(model, letters, &supNames, &supChosen, &matched);
        kx_RedimSDAS(&supNames, 0);
    }
    // The default frame is tested as well as a chosen one.
    if (!result && !kx_CanServeAs(frame, 'F', 0)) result = KX_COMP_SUPPORT_CANNOT_SERVE;
    // Prefix and longest object name together must fit in kx_OBJNAME_LEN: with a longest name of
    // 5, the prefix may have kx_OBJNAME_LEN - 5 characters.
    if (!result && int(std::strlen(prefix)) > kx_OBJNAME_LEN - longest) result = KX_COMP_PREFIX_TOO_LONG;
    // One prefixed name already in use refuses the whole component, before anything is made.
    if (!result)
        for (int i = 0; i < n; ++i)
            if (!kx_IsNameUnique(model, (std::string(prefix) + names.data[nSup + i]).c_str(), nullptr)) {
                result = KX_COMP_NAME_USED;
                break;
            }
    if (!result) {
        std::vector<std::string> targets;
        for (int i = 0; i < nSup; ++i)
            targets.push_back(nameOf(matched.data[i]));
        // The component records its file as it was given: it is found again
        // beside whatever file the model is saved to, never at a path of
        // this machine.
        result = createObjects(model, f, fileName, n, nSup, names, prefix, counts, targets, scales, frame,
                               nullptr, objectList);
    }
    std::fclose(f);
    std::free(letters);
    kx_RedimSDAI(&counts, 0);
    kx_RedimSDAI(&dims, 0);
    kx_RedimSDAS(&names, 0);
    kx_RedimSDAH(&matched, 0);
    kx_RedimSDAH(&supChosen, 0);
    return result;
}

// Creates the objects from results the caller already has from kx_ParseComponentText. Unlike
// kx_LoadComponent it does not check the prefix length, free names or the supports' fitness. The
// file must be open and stays open; it is rewound and read again.
int kx_CreateComponentObjects(kx_MODEL model, FILE *file, const char *filePath, int objectCount,
                              int supportCount, const SDAS *names, SDAS *newNames, const char *prefix,
                              void *unused, const SDAI *lineCounts, SDAH *created, const double scales[3],
                              kx_OBJ frame, kx_OBJ *objectList) {
    (void)unused;
    if (objectList) *objectList = nullptr;
    // The lists are indexed by these counts without further tests, so each must be long enough. On
    // entry newNames needs at least the names that replace the supports.
    if (!model || !file || !names || !newNames || !lineCounts || objectCount < 0 || supportCount < 0 ||
        names->count < supportCount + objectCount || newNames->count < supportCount ||
        lineCounts->count < objectCount)
        return KX_COMP_NOT_COMPONENT;
    const double one[3] = {1, 1, 1};
    std::vector<std::string> targets;
    // The targets are copied before newNames is cut back and refilled with the objects' new names.
    for (int i = 0; i < supportCount; ++i)
        targets.push_back(newNames->data[i] ? newNames->data[i] : kx_INVALIDOBJECT_NAME);
    // The objects' new names follow the supports' in the list.
    kx_RedimSDAS(newNames, supportCount);
    const std::string pre = prefix ? prefix : "";
    for (int i = 0; i < objectCount; ++i)
        kx_AppendToSDAS(newNames, (pre + names->data[supportCount + i]).c_str());
    return createObjects(model, file, filePath ? filePath : "", objectCount, supportCount, *names, pre.c_str(),
                         *lineCounts, targets, scales ? scales : one, frame ? frame : kx_DEFAULTOBJECT,
                         created, objectList);
}

// Turns a component's list into a plain one: the tracking attributes go and the members stay, so
// hasComponentFile no longer accepts it. The return value is that of the last deletion.
int kx_FreezeComponent(kx_OBJ list) {
    if (!list) return 0;
    kx_MODEL m = kx_GetObjectModel(list);
    int rc = 0;
    const char *all[6] = {kAttrFile, kAttrScale[0], kAttrScale[1], kAttrScale[2], kAttrSupport, kAttrPrefix};
    for (const char *name : all) {
        s_AttributeDef *d = nullptr;
        if (kx_FindAttribute(m, name, &d) == 0 && d) rc = kx_DeleteAttribute(list, d);
    }
    return rc;
}

// Removes a component's members and keeps the list with its attributes, from which
// kx_ExpandComponent can make them again. That is done only if nothing but the list depends on
// them; otherwise the list is frozen. Returns 1 for a contracted list and 0 for a frozen one or
// null.
int kx_ContractComponent(kx_OBJ list) {
    if (!list) return 0;
    SDAH members{0, nullptr}, outside{0, nullptr};
    for (int i = 0; i < kx_NSupports(list); ++i) {
        kx_OBJ s = nullptr;
        kx_GetObjectSup(list, i, &s);
        if (s && !kx_IsSystemObject(s) && !kx_IsInSDAH(&members, s)) kx_AppendToSDAH(&members, s);
    }
    // A list already contracted (read so from a file and not expanded)
    // stays contracted: freezing it would lose the file it comes from.
    if (members.count == 0 && hasComponentFile(list)) return 1;
    kx_ListExternalDependents(&members, &outside);
    // One outside dependent that is not the list, or a second beside it, means that other objects
    // would lose their supports.
    const bool alone = outside.count == 1 && outside.data[0] == list;
    if (alone) {
        // The invalid object is added first, so the list is not without a support at any moment
        // while its members are taken out.
        kx_AddSupport(list, kx_INVALIDOBJECT);
        // After the sort, going from the end destroys objects before those they are built on.
        kx_TopologicalSort(&members);
        for (int i = members.count - 1; i >= 0; --i) {
            // The list may name a member more than once, and each mention has to go before the
            // member is destroyed.
            while (kx_IsSupport(list, members.data[i]))
                kx_RemoveSupport(list, members.data[i], 0);
            kx_ObjectDestroy(members.data[i]);
        }
    } else {
        kx_FreezeComponent(list);
    }
    kx_RedimSDAH(&members, 0);
    kx_RedimSDAH(&outside, 0);
    return alone ? 1 : 0;
}

// Returns how many lists are now contracted, those that already were included; frozen ones add 0.
int kx_ContractModelComponents(kx_MODEL model) {
    s_AttributeDef *d = nullptr;
    if (!model || kx_FindAttribute(model, kAttrFile, &d) != 0 || !d) return 0;
    // The lists are collected before any is contracted, because contracting destroys objects and
    // would disturb a walk from object to object.
    std::vector<kx_OBJ> lists;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        if (hasComponentFile(o)) lists.push_back(o);
    int n = 0;
    for (kx_OBJ o : lists)
        n += kx_ContractComponent(o);
    return n;
}

// Loads the component again from the file, supports, prefix and scales stored on the list, and
// puts the new list in place of the old one. On failure *listPlace still refers to the old list,
// which gets its name back.
int kx_ExpandComponent(kx_OBJ *listPlace) {
    if (!listPlace || !*listPlace || !hasComponentFile(*listPlace)) return KX_COMP_NOT_COMPONENT;
    kx_OBJ list = *listPlace;
    kx_MODEL m = kx_GetObjectModel(list);
    const std::string file = stringAttr(list, kAttrFile), prefix = stringAttr(list, kAttrPrefix);
    double scales[3] = {1, 1, 1};
    for (int i = 0; i < 3; ++i) {
        s_AttributeDef *d = nullptr;
        if (kx_FindAttribute(m, kAttrScale[i], &d) == 0 && d) kx_GetDoubleAttribute(list, d, &scales[i]);
    }
    SDAH chosen{0, nullptr};
    for (const std::string &w : words(stringAttr(list, kAttrSupport))) {
        kx_OBJ o = kx_GetObjectFromName(m, w.c_str());
        // A stored name that is gone keeps its position, so the remaining supports do not shift
        // and the frame stays last.
        kx_AppendToSDAH(&chosen, o ? o : kx_INVALIDOBJECT);
    }
    // The old list has to give up its name first, or the new list could not be called prefix +
    // "List" while both exist.
    const std::string oldName = kx_GetObjectName(list);
    char tmp[kx_OBJNAME_SIZE] = {0};
    std::string root = oldName;
    // If no free name can be made from the full name, it is shortened from the end until one can.
    while (!root.empty() && !kx_MakeUniqueName(m, root.c_str(), tmp))
        root.pop_back();
    if (tmp[0]) kx_SetObjectName(list, tmp);
    kx_OBJ fresh = nullptr;
    const int rc = kx_LoadComponent(m, file.c_str(), &chosen, prefix.c_str(), scales, &fresh);
    kx_RedimSDAH(&chosen, 0);
    if (rc != KX_COMP_OK) {
        kx_SetObjectName(list, oldName.c_str());
        return rc;
    }
    // The old list is destroyed only after the load has returned KX_COMP_OK. Its handle is dead
    // from here on, which is why the caller's pointer is replaced.
    kx_ObjectDestroy(list);
    *listPlace = fresh;
    return 0;
}

// Returns the number of lists tried, not of those that succeeded; the outcome of each is in
// results.
int kx_ExpandModelComponents(kx_MODEL model, SDAH *expanded, SDAI *results) {
    if (!model) return 0;
    // Expanding destroys lists and makes new ones that carry the file attribute too, so the lists
    // are collected before the first is expanded.
    std::vector<kx_OBJ> lists;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        if (hasComponentFile(o)) lists.push_back(o);
    for (kx_OBJ o : lists) {
        kx_OBJ l = o;
        const int rc = kx_ExpandComponent(&l);
        // After a success l is what kx_ExpandComponent put in place, after a failure still the old
        // list. When both outputs start empty, entry i of expanded belongs to entry i of results.
        if (expanded) kx_AppendToSDAH(expanded, l);
        if (results) kx_AppendToSDAI(results, rc);
    }
    return int(lists.size());
}

} // extern "C"
