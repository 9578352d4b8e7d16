// Shared helpers of the modelling program's tests: a private folder with
// its own profile, an application object with the kernel started, message
// boxes answered and recorded.
#pragma once

#include "app/corview_app.h"
#include <platform/message_box.h>

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QFile>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// A point as a failure message shows it.
inline std::string PointText(QPoint p) {
    return '(' + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ')';
}

// The whole content of a file (empty when it cannot be read).
inline QByteArray ReadFileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CorviewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        platform::SetMessageBoxHook([this](const platform::MessageRecord &r) {
            messages.push_back(r);
            return answer;
        });
    }
    void TearDown() override {
        if (app) {
            app->ExitInstance();
            app.reset();
        }
        platform::SetMessageBoxHook({});
    }
    // Writes the profile text and starts the application core on it.
    void StartApp(const QString &ini = {}) {
        const QString path = dir.filePath(QStringLiteral("vezrawin.ini"));
        if (!ini.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(ini.toLatin1());
        }
        app = std::make_unique<CCorviewApp>(path);
        app->InitCore();
    }
    QString Path(const QString &name) const { return dir.filePath(name); }
    static QByteArray ReadAll(const QString &path) { return ReadFileBytes(path); }
    static bool WriteAll(const QString &path, const QByteArray &data) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
    }
    QStringList MessageTexts() const {
        QStringList l;
        for (const auto &m : messages)
            l << m.text;
        return l;
    }

    QTemporaryDir dir;
    std::unique_ptr<CCorviewApp> app;
    std::vector<platform::MessageRecord> messages;
    int answer = platform::IDOK;
};

// Presses OK on every modal dialog that opens until the scope ends.
struct AcceptDialogs {
    QTimer timer;
    AcceptDialogs() {
        QObject::connect(&timer, &QTimer::timeout, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                QMetaObject::invokeMethod(d, "accept");
        });
        timer.start(0);
    }
};

// The text of a small valid model of points and curves.
// The records of an arc "prof" of radius 2 in the plane y = 0, from 60
// degrees below the x axis through (2, 0, 0) to 60 degrees above it: swept
// about the z axis it makes a zone of a sphere.
inline QByteArray SphereZoneArcRecords() {
    const double c = 2 * std::cos(M_PI / 3), s = 2 * std::sin(M_PI / 3);
    QByteArray t = "AbsPoint a0 1 -1 / " + QByteArray::number(c, 'g', 17) + " 0 " +
                   QByteArray::number(-s, 'g', 17) + " ;\n";
    t += "AbsPoint mid 1 -1 / 2 0 0 ;\n";
    t += "AbsPoint a2 1 -1 / " + QByteArray::number(c, 'g', 17) + " 0 " + QByteArray::number(s, 'g', 17) +
         " ;\n";
    t += "Arc prof 1 -1 8x4 / * 1 a0 mid a2 ;\n";
    return t;
}

inline QByteArray SmallModelText() {
    return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
           "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
           "AbsPoint d 12 1 / 0 4 2 ;\n"
           "BCurve k 10 1 8x2 / * 3\n    { a b c d } ;\nEndModel;\n";
}
