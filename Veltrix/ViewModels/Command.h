#pragma once

#include <QObject>
#include <QVariant>
#include <functional>

// A command a view binds a button or menu item to: execute with the control's parameter.
// canExecute stays true unless the owner says otherwise.
class Command : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canExecute READ canExecute NOTIFY canExecuteChanged)

public:
    using Action = std::function<void(const QVariant&)>;

    explicit Command(Action action, QObject* parent = nullptr)
        : QObject(parent), action_(std::move(action)) {}

    bool canExecute() const { return canExecute_; }
    void setCanExecute(bool value) {
        if (canExecute_ != value) {
            canExecute_ = value;
            emit canExecuteChanged();
        }
    }

    Q_INVOKABLE void execute(const QVariant& parameter = {}) {
        if (canExecute_ && action_) {
            action_(parameter);
        }
    }

signals:
    void canExecuteChanged();

private:
    Action action_;
    bool canExecute_ = true;
};
