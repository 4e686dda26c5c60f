#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>

class Diversity;

// The diversity pane's code-behind: it turns the pad's proposals into writes to the model it
// shows. Any other data context takes nothing.
class DiversityView : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(DiversityViewBase)
    Q_PROPERTY(QObject* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)

public:
    explicit DiversityView(QQuickItem* parent = nullptr);

    QObject* viewModel() const { return dataContext_; }
    void setViewModel(QObject* value);

    void DiversityAmplitudeChanged(float value);
    void DiversityPhaseChanged(float value);

signals:
    void viewModelChanged();

protected:
    void componentComplete() override;

private:
    QPointer<QObject> dataContext_;
    QPointer<Diversity> pad_;
};
