#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

class IqPlaybackViewModel;

// The IQ playback pane's code-behind: it hands the pane's file picker (the toolkit's file dialog
// over the pane's window) to the model it shows, and takes it back when it shows another.
class IqPlaybackView : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(IqPlaybackViewBase)
    Q_PROPERTY(QObject* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)

public:
    explicit IqPlaybackView(QQuickItem* parent = nullptr);
    ~IqPlaybackView() override;

    QObject* viewModel() const { return dataContext_; }
    void setViewModel(QObject* value);

    // The window that holds the view; throws std::runtime_error("Invalid owner") without one.
    QQuickWindow* GetTopLevel() const;

    // The position the bar picked: a seek on the shown model (any other data context is ignored).
    Q_INVOKABLE void onPositionPicked(quint32 seconds);

signals:
    void viewModelChanged();

private:
    class FilePicker;
    void Detach();

    QPointer<QObject> dataContext_;
    QPointer<IqPlaybackViewModel> viewModel_;
    std::shared_ptr<FilePicker> picker_;
};
