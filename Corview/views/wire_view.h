// The wireframe views: objects as wires and points in the 18 colours of the
// wire palette over the background of the settings, drawn one object per
// drawing step.
#pragma once

#include "views/model_view.h"

class CKXWireView : public CVZGLView {
    Q_OBJECT
public:
    explicit CKXWireView(QWidget *parent = nullptr);
    // Highlight mode: 0 the document's selection, 1 every object, 2 none.
    int m_highlightMode = 0;
    int m_erase = 0;
    int m_gridSwitch = 0;
    int m_gridDrawn = 0;
    double m_gridSpacing = 0;
    // Set while drawing for GL selection (names are loaded only then).
    int m_selecting = 0;

    int GetSceneBox(double *mx, double *mn) override;
    void OnInitialUpdate();
    // Draws one object; 1 when it passed the visibility rules, 0 when skipped.
    int DrawObject(kx_OBJ object);
    void ToggleSymmetryImages();
    void ToggleGrid();
    // The grid of orthographic axis views, with its labels.
    void DrawGrid();
    void DrawCameraDragExtras() override;
    // The five-character label of a grid spacing.
    static QString GridLabel(double spacing);
    QString GridText() const;

protected:
    void FillLogicalPalette() override;
    void SetupGLState() override;
};

class CWireView : public CKXWireView {
    Q_OBJECT
public:
    explicit CWireView(QWidget *parent = nullptr);
    ~CWireView() override;
    // Objects drawn in the last picture (passed the visibility rules).
    int DrawnCount() const { return m_drawn; }
    void OnUpdate(CDocView *sender, int hint, kx_OBJ object) override;

protected:
    void PreScene() override;
    int DrawOneElement() override;
    void PostScene() override;
    void DrawSceneAtOnce() override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    kx_OBJ m_next = nullptr;
    int m_drawn = 0;
};
