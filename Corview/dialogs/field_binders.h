// Field binders: a dialog keeps its values in a plain struct apart from its
// widgets, and binds each field to its widget by the field's kind. Filling
// the widgets and reading them back is one loop over the binders, so that
// a dialog is written without hand-made data exchange and a test can set
// the fields and exchange them without showing the dialog.
//
// Reading back is all or nothing: every widget is checked in the order the
// binders were made; the first refusal shows its message (a warning box
// owned by the dialog), puts the focus on the widget and leaves every field
// as it was.
#pragma once

#include "document/number_fields.h"

#include <QString>
#include <cmath>
#include <functional>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QWidget;

class FieldBinders {
public:
    // A real typed as text, within [low, high]; the range message replaces
    // the default one.
    void Real(QLineEdit *edit, double &field, double low = -HUGE_VAL, double high = HUGE_VAL,
              const QString &rangeMessage = {});
    // A real whose text is kept as typed beside its value.
    void RealText(QLineEdit *edit, QString &text, double &value, double low = -HUGE_VAL,
                  double high = HUGE_VAL, const QString &rangeMessage = {});
    void Float(QLineEdit *edit, float &field, double low = -HUGE_VAL, double high = HUGE_VAL,
               const QString &rangeMessage = {});
    // A whole number within [low, high].
    void Integer(QLineEdit *edit, int &field, int low, int high, const QString &rangeMessage = {});
    // An object or layer name: trimmed, at most maxLength characters.
    void Name(QLineEdit *edit, QString &field, int maxLength);
    // An expression: kept as typed (its own parser checks it later).
    void Expression(QLineEdit *edit, QString &field);
    // A units code: the index of the chosen entry of the box.
    void Unit(QComboBox *box, int &field);
    // A layer number, 0 to 255.
    void Layer(QLineEdit *edit, int &field);
    // A switch.
    void Check(QAbstractButton *button, bool &field);
    // One of a group of exclusive buttons: the index of the checked one,
    // -1 when none is.
    void Choice(std::vector<QAbstractButton *> buttons, int &field);

    // Fields to widgets.
    void ToWidgets() const;
    // Widgets to fields; false (fields untouched) at the first refusal,
    // whose message is shown unless quiet.
    bool FromWidgets(QWidget *owner, bool quiet = false);
    // The message of the last refusal.
    const QString &Refusal() const { return m_refusal; }

private:
    struct Binder {
        QWidget *widget;
        std::function<void()> load;
        // Checks the widget and returns how to store its value.
        std::function<FieldCheck(std::function<void()> &store)> read;
    };
    void AddTextReal(QLineEdit *edit, std::function<void(double, const QString &)> store,
                     std::function<QString()> shown, double low, double high, const QString &rangeMessage);
    std::vector<Binder> m_binders;
    QString m_refusal;
};
