// The expression text of formula code, as written in model files and shown
// to users. Literal numbers are written in the shortest form that reads back
// to the same double, independently of the process locale.
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "formula/formula_engine.h"
#include "kxkernel/object.h"

namespace {

// Rebuilds infix text from postfix formula code. printCode reads the bytes once and keeps a stack
// of items, each holding a piece of text and the operator applied to it last. Operand bytes push
// an item, and operators and functions replace their operands with one joined item, adding
// parentheses where the recorded operator would otherwise regroup. kx_PrintFormulaCode runs that
// pass and then deals with the caller's buffer, so nothing of a refused expression reaches it.
struct Item {
    std::string text;
    int lastOp; // 0 for a plain operand
};

bool isAddSub(int op) { return op == KXFC_ADD || op == KXFC_SUB; }
bool isMulDiv(int op) { return op == KXFC_MUL || op == KXFC_DIV; }

std::string wrap(const std::string &s) { return "( " + s + " )"; }

// The shortest form of a double takes at most 24 characters, so the conversion cannot run out of
// room. No terminator is written, which is why the string is built from the end pointer.
std::string literalText(double v) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// Builds the text; false for code that is not a whole expression.
bool printCode(const uint8_t *code, int length, kx_OBJ formula, std::string *out) {
    if (!code || !formula || length < 1 || length > KXFC_MAX_LENGTH) return false;
    const int nItems = formula->sups.reals + formula->sups.supports;
    std::vector<Item> stack;
    stack.reserve(size_t(length));
    for (int i = 0; i < length; ++i) {
        const int b = code[i];
        if (b <= KXFC_MAX_OPERAND) {
            // An operand byte is an index into the item list, so one at or past the list's end
            // makes the code invalid.
            if (b >= nItems) return false;
            const s_RealSupItem &it = formula->sups.items[b];
            if (it.kind == KXRS_LITERAL) {
                // A negative literal reads back as a unary minus on its
                // magnitude, so it is parenthesised where that one would be:
                // the base of a power (-2^2 reads as -(2^2)).
                std::string text = literalText(it.value.real);
                // The sign is taken from the text, not the value, so a negative zero, printed as
                // -0, counts as negative too.
                const int lastOp = text[0] == '-' ? KXFC_MINUS : 0;
                stack.push_back(Item{std::move(text), lastOp});
            } else {
                const char *name = it.value.obj ? kx_GetObjectName(it.value.obj) : nullptr;
                stack.push_back(Item{name ? name : "", 0});
            }
            continue;
        }
        switch (b) {
        case KXFC_PLUS:
        case KXFC_MINUS: {
            if (stack.empty()) return false;
            Item &a = stack.back();
            const char sign = b == KXFC_PLUS ? '+' : '-';
            // Every operand that is not plain is wrapped, function calls included: x negated twice
            // gives -( -x ), never two signs in a row.
            if (a.lastOp != 0) a.text = wrap(a.text);
            a.text.insert(a.text.begin(), sign);
            a.lastOp = b;
            break;
        }
        case KXFC_LONE:
            if (stack.empty()) return false;
            // The text stays as it is, but the item no longer counts as plain, so a later sign or
            // power wraps it.
            stack.back().lastOp = b;
            break;
        case KXFC_ADD:
        case KXFC_SUB:
        case KXFC_MUL:
        case KXFC_DIV:
        case KXFC_POW: {
            if (stack.size() < 2) return false;
            // The right operand is on top. It is copied before the pop, and the left item is then
            // rewritten in place as the result.
            Item right = stack.back();
            stack.pop_back();
            Item &left = stack.back();
            std::string l = left.text, r = right.text;
            std::string text;
            switch (b) {
            case KXFC_ADD:
                text = l + " + " + r;
                break;
            case KXFC_SUB:
                // Operators group from the left, so just the right side needs care: a - ( b + c )
                // must not become a - b + c.
                text = l + " - " + (isAddSub(right.lastOp) ? wrap(r) : r);
                break;
            case KXFC_MUL:
                text = (isAddSub(left.lastOp) ? wrap(l) : l) + " * " + (isAddSub(right.lastOp) ? wrap(r) : r);
                break;
            case KXFC_DIV:
                // A product or quotient as divisor is wrapped as well: 12 / ( 2 * 3 ) is 2, while
                // 12 / 2 * 3 reads as 18.
                text = (isAddSub(left.lastOp) ? wrap(l) : l) + " / " +
                       (isAddSub(right.lastOp) || isMulDiv(right.lastOp) ? wrap(r) : r);
                break;
            default: {
                // A minus binds looser than a power, so a negative base is wrapped, as in ( -2
                // )^2, while a signed exponent stays bare, as in x^-2. Powers are wrapped on both
                // sides.
                const bool leftBare = left.lastOp == 0 || left.lastOp == KXFC_PLUS;
                const bool rightBare =
                    right.lastOp == 0 || right.lastOp == KXFC_PLUS || right.lastOp == KXFC_MINUS;
                text = (leftBare ? l : wrap(l)) + "^" + (rightBare ? r : wrap(r));
                break;
            }
            }
            left.text = std::move(text);
            left.lastOp = b;
            break;
        }
        default: {
            const s_FormulaFuncDef *d = kx_FormulaFuncByCode(b);
            if (!d || stack.size() < d->nArgs) return false;
            // The arguments already lie in call order at the top of the stack: with three items
            // and two arguments, first is 1 and items 1 and 2 are printed. Commas separate them,
            // so they need no parentheses.
            const size_t first = stack.size() - d->nArgs;
            std::string text = std::string(d->name) + "( ";
            for (size_t k = first; k < stack.size(); ++k) {
                if (k > first) text += ", ";
                text += stack[k].text;
            }
            text += " )";
            stack.resize(first);
            stack.push_back(Item{std::move(text), b});
            break;
        }
        }
    }
    // A whole expression ends with an operator (a lone operand with 134).
    if (stack.size() != 1 || code[length - 1] <= KXFC_MAX_OPERAND) return false;
    *out = std::move(stack.back().text);
    return true;
}

} // namespace

extern "C" {

// Returns 0 when the text was written, -1 for invalid code, and otherwise the size needed with its
// terminator: x + 1 asks for 6. A null buffer is the way to ask for that size; a buffer that is
// too small gets an empty string, not a cut one.
int kx_PrintFormulaCode(const uint8_t *code, int length, kx_OBJ formula, char *buf, size_t size) {
    std::string text;
    const bool ok = printCode(code, length, formula, &text);
    if (!ok) {
        if (buf && size > 0) buf[0] = '\0';
        return -1;
    }
    const size_t need = text.size() + 1;
    if (!buf) return int(need);
    if (size < need) {
        if (size > 0) buf[0] = '\0';
        return int(need);
    }
    std::memcpy(buf, text.c_str(), need);
    return 0;
}

} // extern "C"
