#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>
#include <cstdint>

class Spectrum;
class SpectrumPaneViewModel;

// The code behind the audio and multiplex spectrum panes: it feeds the model's rows to the
// shared spectrum control named "Spectrum" on the engine's thread, without a copy, answers the
// control's gradient requests from the palette controller and asks the engine for two bins per
// whole pixel of the control's width.
class SpectrumPaneView : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(SpectrumPaneViewBase)
    Q_PROPERTY(QObject* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)

public:
    explicit SpectrumPaneView(QQuickItem* parent = nullptr);
    ~SpectrumPaneView() override;

    QObject* viewModel() const { return dataContext_; }
    void setViewModel(QObject* value);

    // Bins per row for a control of that width in layout pixels.
    static double DisplayWidthFor(double controlWidth);

signals:
    void viewModelChanged();

protected:
    void componentComplete() override;

private:
    void Attach();
    void Detach();
    void ControlWidthChanged();
    void RequestSpectrumGradient(const QString& key);

    QPointer<QObject> dataContext_;
    QPointer<SpectrumPaneViewModel> model_;
    Spectrum* spectrum_ = nullptr;
    uint64_t rowsToken_ = 0;
};
