#pragma once

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <cstdint>
#include <memory>
#include <vector>

#include "Spectrum.h"

// A shown window holding one spectrum that fills it, on a black background so that colours can
// be probed exactly.
class SpectrumWindow {
public:
    SpectrumWindow(int width, int height) {
        _window.setColor(Qt::black);
        _window.resize(width, height);
        spectrum = new Spectrum(_window.contentItem());
        spectrum->setSize(QSizeF(width, height));
        QObject::connect(&_window, &QQuickWindow::widthChanged, spectrum,
                         [this](int w) { spectrum->setWidth(w); });
        QObject::connect(&_window, &QQuickWindow::heightChanged, spectrum,
                         [this](int h) { spectrum->setHeight(h); });
        _window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&_window));
    }

    QQuickWindow& window() { return _window; }

    // Delivers the queued redraw of the last row, then renders and reads the window back.
    QImage Grab() {
        QCoreApplication::sendPostedEvents();
        return _window.grabWindow().convertToFormat(QImage::Format_RGB32);
    }

    Spectrum* spectrum = nullptr;

private:
    QQuickWindow _window;
};

inline std::vector<uint8_t> RowWithPeak(size_t width, size_t peakColumn, uint8_t floor) {
    std::vector<uint8_t> row(width, floor);
    row[peakColumn] = 255;
    return row;
}
