// File/Component/Save and File/Component/Load: the document's side of
// components, with the fields its dialogs exchange. The window side
// installs the dialogs (ComponentUi); without them, and for a quiet load,
// every dialog is taken as answered with OK and its fields as given.
#pragma once

#include <kxkernel/kxbase.h>

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class CVzfDoc;

// The load request of CVzfDoc::LoadComponent.
struct ComponentLoadRequest {
    QString fileName;
    // Nonzero from the command language: no dialogs, results by code.
    int quiet = 0;
    // Used only when quiet.
    QString prefix;
    std::array<double, 3> scales{1.0, 1.0, 1.0};
};

// Results of CVzfDoc::LoadComponent besides the kernel's.
enum ComponentLoadResult {
    kComponentLoaded = 0,
    kComponentNameUsed = 3,
    kComponentPrefixTooLong = 6,
    kComponentCannotOpen = 7,
    kComponentNoData = 8,
    kComponentBadPrefix = 9
};

// "Component Save": the summary and the identifying message.
struct ComponentSaveFields {
    int objects = 0;
    QStringList supports; // the kernel's descriptions, "//Support %s %s"
    QString message;
    bool includeSupports = true;
};

// "Load Component: Resolving Supports".
struct PasteSupportsFields {
    QString path;
    QString summary;
    QByteArray pattern; // a blank, then one letter per required support
    QStringList labels; // "%d %-34s  " per required support
    std::vector<kx_OBJ> selected; // kx_INVALIDOBJECT where not resolved
    std::array<float, 3> scales{1.0f, 1.0f, 1.0f};
    kx_OBJ frame = nullptr;
};

// "Load Component: Resolving Names".
struct PasteNamesFields {
    kx_MODEL model = nullptr;
    QString fileName;
    int maxPrefix = 0;
    QString prefix;
    QStringList names;
};

class ComponentUi {
public:
    virtual ~ComponentUi() = default;
    // Each returns true on OK with the fields as the user left them.
    virtual bool SaveDialog(CVzfDoc &doc, ComponentSaveFields &fields) = 0;
    virtual bool SupportsDialog(CVzfDoc &doc, PasteSupportsFields &fields) = 0;
    virtual bool NamesDialog(CVzfDoc &doc, PasteNamesFields &fields) = 0;
};

void SetComponentUi(ComponentUi *ui);
ComponentUi *GetComponentUi();

// The characters a name prefix may not hold (besides the blank).
inline constexpr const char *kPrefixForbidden = ".,;:/\\*?(){}+-^\"";
// The line of a required support in the supports dialog.
QString RequiredSupportLabel(int number, char letter, const QString &name);
// The object names of a prefix that are not valid in the model (empty,
// too long, forbidden characters, or used).
QStringList PrefixConflicts(kx_MODEL model, const QString &prefix, const QStringList &names);
