#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>
#include <cstdint>

class Constellation;
class RdsViewModel;

// The RDS pane's code behind: it hands each block of constellation points of the model it shows to
// the constellation control named "RdsConstellation", which copies it at once.
class RdsView : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(RdsViewBase)
    Q_PROPERTY(QObject* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)

public:
    explicit RdsView(QQuickItem* parent = nullptr);
    ~RdsView() override;

    QObject* viewModel() const { return dataContext_; }
    void setViewModel(QObject* value);

signals:
    void viewModelChanged();

protected:
    void componentComplete() override;

private:
    void Attach();
    void Detach();

    QPointer<QObject> dataContext_;
    QPointer<RdsViewModel> model_;
    Constellation* constellation_ = nullptr;
    uint64_t token_ = 0;
};
