// The edit controls of an object's own fields, shared by the Variable and
// Formula dialogs: each checks its input as it is typed or when the focus
// leaves it, so that the dialog receives only well-formed values.
//
// CEditName      the object's name: at most 16 characters, a typed blank
//                becomes '_', the characters the names may not hold are
//                refused with a beep; leaving the field checks the name
//                with the kernel and keeps the focus on a refusal.
// CEditUserData  at most 40 characters, no double quote.
// CEditLayer     the layer number (0 to 255) with its spin buttons and the
//                combo of named layers, each showing the other.
// CEditUnits     the unit dimensions: a read-only text, the options None,
//                Length, Area, Volume and Curvature, and "Other..." for any
//                powers; unitsChanged() after every change.
#pragma once

#include <kxkernel/kxbase.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <array>

class QBoxLayout;

// A line edit that drops the characters of its refused set (with the
// default beep) and announces each refusal.
class CQualifiedEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CQualifiedEdit(QWidget *parent = nullptr);
    void SetRefused(const QString &chars) { m_refused = chars; }
    const QString &Refused() const { return m_refused; }

signals:
    void refusedChar(QChar c);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // A typed character as the edit takes it (a blank may become '_').
    virtual QChar Translate(QChar c) const { return c; }

private:
    QString m_refused;
};

class CEditName : public CQualifiedEdit {
    Q_OBJECT
public:
    // The characters an object name may not hold.
    static const char *const kRefused;
    CEditName(kx_OBJ object, const QString &name, QWidget *parent = nullptr);
    // Checks the name with the kernel when it differs from the name the
    // object had when the dialog opened; a refusal shows its message,
    // puts the focus back here and answers false.
    bool Validate();
    // The check of OK: a name refused as the focus left it and not changed
    // since is refused again without a second message; otherwise Validate.
    bool ValidateForOk();
    // While set, leaving the field does not check it (Cancel).
    void SetSuppress(bool on) { m_suppress = on; }

protected:
    QChar Translate(QChar c) const override { return c == QLatin1Char(' ') ? QLatin1Char('_') : c; }
    void focusOutEvent(QFocusEvent *event) override;

private:
    kx_OBJ m_object;
    QString m_start;
    bool m_suppress = false;
    bool m_validating = false;
    bool m_refusedText = false; // the text now shown was refused
};

class CEditUserData : public CQualifiedEdit {
    Q_OBJECT
public:
    explicit CEditUserData(const QString &text, QWidget *parent = nullptr);
};

// The combo of the named layers; each item carries its layer number.
class CComboLayerName : public QComboBox {
    Q_OBJECT
public:
    explicit CComboLayerName(QWidget *parent = nullptr);
    void Fill(kx_MODEL source);
    // Selects the item of the layer, or none when it has no name.
    void ShowLayer(int layer);
};

class CEditLayer : public QSpinBox {
    Q_OBJECT
public:
    CEditLayer(kx_MODEL model, int layer, QWidget *parent = nullptr);
    CComboLayerName *Names() const { return m_names; }

protected:
    // A digit that would make the number pass 255 is dropped with a beep.
    void keyPressEvent(QKeyEvent *event) override;

private:
    CComboLayerName *m_names;
};

class CEditUnits;

// One of the five fixed unit options: 0 None, 1 Length, 2 Area, 3 Volume,
// 4 Curvature.
class CUnitsOption : public QRadioButton {
    Q_OBJECT
public:
    CUnitsOption(CEditUnits *units, int kind);
    int Kind() const { return m_kind; }
    // The units text the option stands for ("" for None).
    static QString TextOf(int kind);

private:
    CEditUnits *m_units;
    int m_kind;
};

class CEditUnits : public QLineEdit {
    Q_OBJECT
public:
    // The text of the units as the kernel writes them ("L^2", "L^2 M T^-2").
    explicit CEditUnits(const QString &text, QWidget *parent = nullptr);
    // Powers in the order L, M, T, I.
    const std::array<int, 4> &Powers() const { return m_powers; }
    void SetPowers(const std::array<int, 4> &powers);
    bool Dimensionless() const { return m_powers == std::array<int, 4>{0, 0, 0, 0}; }
    CUnitsOption *Option(int kind) const { return m_options[size_t(kind)]; }
    QPushButton *OtherButton() const { return m_other; }
    // The option index of the units: 0 to 4, -1 when no option fits.
    int OptionIndex() const;
    // Lays the units text, the five options and "Other..." out in a box.
    void AddTo(QBoxLayout *layout);
    // Opens the dialog of any powers ("Other...").
    void OnOther();

signals:
    void unitsChanged();

private:
    void SyncOptions();
    std::array<int, 4> m_powers{0, 0, 0, 0};
    std::array<CUnitsOption *, 5> m_options{};
    QPushButton *m_other;
};
