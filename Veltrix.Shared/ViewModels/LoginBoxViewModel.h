/*
 * Carries the state of a login form between QML and its host. The user's input arrives through the
 * property setters, and the two commands only emit signals, so the host decides what a login or a
 * close means. The host reports a rejected login by setting AuthenticationFailure, which stays set
 * until someone sets it back.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

// The in-window login panel of a remote device. The host reads the fields when LoginRequested
// comes; the panel never hides itself.
class LoginBoxViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the receiver pane")
    Q_CLASSINFO("ViewModelNamespace", "Veltrix.Shared.ViewModels")
    Q_CLASSINFO("ViewModelPart", "Veltrix.Shared")
    Q_CLASSINFO("Dockable", "true")
    Q_PROPERTY(QString LoginUsername READ LoginUsername WRITE SetLoginUsername NOTIFY LoginUsernameChanged)
    Q_PROPERTY(QString LoginPassword READ LoginPassword WRITE SetLoginPassword NOTIFY LoginPasswordChanged)
    Q_PROPERTY(bool AuthenticationFailure READ AuthenticationFailure WRITE SetAuthenticationFailure NOTIFY
                   AuthenticationFailureChanged)

public:
    explicit LoginBoxViewModel(QObject* parent = nullptr) : QObject(parent) {}

    QString LoginUsername() const { return username_; }
    void SetLoginUsername(const QString& value) {
        // Announcing only real changes keeps a two-way binding from echoing the same value back
        // and forth.
        if (username_ != value) {
            username_ = value;
            emit LoginUsernameChanged();
        }
    }
    QString LoginPassword() const { return password_; }
    void SetLoginPassword(const QString& value) {
        if (password_ != value) {
            password_ = value;
            emit LoginPasswordChanged();
        }
    }
    bool AuthenticationFailure() const { return failure_; }
    void SetAuthenticationFailure(bool value) {
        if (failure_ != value) {
            failure_ = value;
            emit AuthenticationFailureChanged();
        }
    }

    // The signal carries no credentials; a receiver reads both properties, which still hold what
    // was last entered. AuthenticationFailure is not reset here.
    Q_INVOKABLE void LoginBoxOkCommand() { emit LoginRequested(); }
    Q_INVOKABLE void LoginBoxCloseCommand() { emit CloseRequested(); }

signals:
    void LoginRequested();
    void CloseRequested();
    void LoginUsernameChanged();
    void LoginPasswordChanged();
    void AuthenticationFailureChanged();

private:
    QString username_;
    QString password_;
    bool failure_ = false;
};
