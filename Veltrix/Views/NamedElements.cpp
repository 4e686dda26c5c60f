#include "Veltrix/Views/NamedElements.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstring>

namespace named_elements {
namespace {

QMutex mutex;
std::vector<Lookup> lookups;

// QObject::findChild's order: the direct children first, then each child's subtree in turn.
QObject* FindBelow(const QObject& parent, const QString& name, const QMetaObject& wanted) {
    const QObjectList& children = parent.children();
    for (QObject* child : children) {
        if (wanted.cast(child) && child->objectName() == name) {
            return child;
        }
    }
    for (QObject* child : children) {
        if (QObject* found = FindBelow(*child, name, wanted)) {
            return found;
        }
    }
    return nullptr;
}

// The code behind's class: a view made from QML is an instance of a type the engine derives
// from it (named with a _QMLTYPE_ or _QML_ suffix).
QByteArray CodeBehindClass(const QObject& view) {
    const QMetaObject* meta = view.metaObject();
    while (meta->superClass() &&
           (std::strstr(meta->className(), "_QMLTYPE_") || std::strstr(meta->className(), "_QML_"))) {
        meta = meta->superClass();
    }
    return QByteArray(meta->className());
}

void Note(const QObject& view, const char* name, bool found) {
    const QByteArray viewClass = CodeBehindClass(view);
    QMutexLocker lock(&mutex);
    for (Lookup& lookup : lookups) {
        if (lookup.view == viewClass && lookup.name == name) {
            lookup.found = found;
            return;
        }
    }
    lookups.push_back({viewClass, QByteArray(name), found});
}

}  // namespace

QObject* Find(const QObject& view, const char* name, const QMetaObject& wanted) {
    QObject* found = FindBelow(view, QLatin1String(name), wanted);
    Note(view, name, found != nullptr);
    return found;
}

std::vector<Lookup> Lookups() {
    QMutexLocker lock(&mutex);
    return lookups;
}

void ForgetLookups() {
    QMutexLocker lock(&mutex);
    lookups.clear();
}

}  // namespace named_elements
