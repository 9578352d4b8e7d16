// The background-colour chooser of the result graphs: sixteen swatches of
// the graphs' 16-colour palette. A result window's "Background Color"
// button calls ChooseGraphBackground and, when it answers true, gives its
// graph the colour index.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

#include "dialog_support.h"

class QToolButton;
class QPushButton;

namespace flotan {

class BackgroundColorDialog : public FixedDialog {
public:
    explicit BackgroundColorDialog(QWidget *parent);
    // The graph colour index of the first pressed swatch, 15 when none is.
    int16_t ChosenIndex() const;

    std::array<QToolButton *, 16> SSRibbon1{};
    QPushButton *CmdOk = nullptr, *CmdCancel = nullptr;
    QString OkTag; // "Ok" after the user confirmed

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void Reset();
};

// Colour of a swatch (32-bit RGB, red in the low byte) and the graph colour
// index it stands for.
uint32_t SwatchColor(int swatch);
int16_t SwatchGraphIndex(int swatch);
// The 32-bit RGB colour of a graph colour index 0 to 15 (white outside).
uint32_t GraphIndexColor(int index);

// Shows the chooser modally (one chooser for all result windows, so it
// opens with the last choice). True and the graph colour index when the
// user confirmed; false when cancelled.
bool ChooseGraphBackground(QWidget *parent, int16_t &index);
// The one chooser, created on first use.
BackgroundColorDialog &GraphBackgroundChooser(QWidget *parent);

} // namespace flotan
