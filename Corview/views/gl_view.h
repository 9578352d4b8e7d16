// The OpenGL view base: the colour table that colour indexes select from,
// the drawing passes that descendants fill in, the progressive drawing step
// and the overlay texts and marks painted over the finished picture.
#pragma once

#include "views/buffered_view.h"

#include <QColor>
#include <QElapsedTimer>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class CGLView : public CDIBBufferedView {
    Q_OBJECT
public:
    explicit CGLView(QWidget *parent = nullptr);
    ~CGLView() override;

    // Overlay primitives, given in GL window coordinates (y upwards).
    void AddPostText(int x, int y, const QString &text, int colourCode);
    void AddPostCircle(double x, double y, int radius, int colourCode, int penWidth);
    void AddPostLine(int x1, int y1, int x2, int y2, int colourCode, int penWidth);
    void ClearPostDraws();
    // How many overlay items wait to be drawn, by kind: texts, circles and
    // lines.
    std::array<int, 3> PostDrawCounts() const;
    // The overlay list kept aside and put back (a picture drawn again in
    // part keeps the overlays of the parts that stay).
    void KeepPostDraws() { m_keptPosts = m_posts; }
    void RestoreKeptPostDraws() { m_posts = m_keptPosts; }
    QColor ColourFromCode(int code) const;
    // Reports a GL error once per picture; false when there was one.
    bool CheckGLError(const char *what);
    // Makes the context current with the picture bound and the view's
    // colour table in use.
    bool MakeCurrent();
    void DoneCurrent();
    bool Failed() const { return m_failed != 0; }
    int BlitInterval() const { return m_blitInterval; }
    void SetBlitInterval(int n) { m_blitInterval = n; }
    // The colour of a colour index of the view's table.
    QColor IndexColour(int index) const;

protected:
    virtual void SetupGLState() {}
    virtual void FillLogicalPalette();
    virtual void InitViewport() {}
    virtual void PreScene() {}
    virtual int DrawOneElement() { return 0; }
    virtual void PostScene() {}

    int RenderIntoDIB() override;
    void RecreateDIB() override;
    void PaintOverlays(QPainter &painter) override;
    void RebuildPalette();

    uint8_t m_background[3] = {0, 0, 0};
    uint8_t m_foreground[3] = {255, 255, 255};
    int m_nNumColors = 256;
    std::vector<std::array<uint8_t, 3>> m_colours;
    int m_blitInterval = 1;
    int m_failed = 0;
    int m_stepCount = 0;
    bool m_glErrorShown = false;
    QElapsedTimer m_sinceBlit;

private:
    struct PostDraw {
        enum Kind { Text, Circle, Line } kind;
        int x, y, x2, y2;
        int colour;
        int size;
        QString text;
    };
    QPoint ToPicture(double x, double y) const;
    std::vector<PostDraw> m_posts;
    std::vector<PostDraw> m_keptPosts;
};
