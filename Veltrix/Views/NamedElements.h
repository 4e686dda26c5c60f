#pragma once

#include <QByteArray>
#include <QObject>

#include <vector>

// The elements of a view's QML that its code behind finds by object name. A name that is not in
// the QML (or names an element of another type) leaves the code behind with nothing to wire, and
// the view half works without a word; so every lookup is noted, by view class and name, and one
// test loads the real views and checks each name their code asked for.
namespace named_elements {

struct Lookup {
    QByteArray view;
    QByteArray name;
    bool found = false;
};

// The first element below `view` named `name` that is a `wanted` (in QObject::findChild's order),
// or null.
QObject* Find(const QObject& view, const char* name, const QMetaObject& wanted);

template <typename T>
T* Find(const QObject& view, const char* name) {
    return static_cast<T*>(Find(view, name, T::staticMetaObject));
}

// Each view class's names as last looked up (one entry per class and name, so the record stays
// as small as the views' code).
std::vector<Lookup> Lookups();
void ForgetLookups();

}  // namespace named_elements
