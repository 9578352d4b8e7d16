// The objects of a model as outside programs see them: one KXObject wrapper
// for every kernel object of the model and for each system object, kept in
// the model's KXObjects collection; the collection's enumerator; and the
// SelectionSet object over the document's selection.
//
// A wrapper lives exactly as long as its kernel object: the kernel's
// object-destroyed report takes it out of the collection and its path stops
// answering, so a client that still holds it gets an error, never a member
// run on freed memory. When the document reads its model again (undo, redo)
// every wrapper is replaced.
#pragma once

#include "automation/automation_host.h"
#include "commands/object_commands.h"

#include <kxkernel/kxbase.h>

#include <unordered_map>

class CVzfDoc;

namespace corview::automation {

class CModelAuto;
class CKXObjectsAuto;

// Raises an object member's error number with its text (filled).
[[noreturn]] void RaiseObject(int number);
[[noreturn]] void RaiseObject(int number, const QString &fill);

// Arrays with several dimensions on the bus: the element type, the bounds
// of each dimension and the elements with the first index running fastest.
struct AutoArray {
    QString type;
    std::vector<int> lower, upper;
    QVariantList values;
    int Dims() const { return static_cast<int>(lower.size()); }
    int Extent(int d) const { return upper[d] - lower[d] + 1; }
    // The element at the given indexes (checked by the caller).
    const QVariant &At(int i, int j = 0) const;
};
// False when the value is not an array of this form (a plain list counts
// as a one-dimensional array of variants from 0).
bool ReadAutoArray(const QVariant &v, AutoArray &out);
QVariant MakeAutoArray(const char *type, const std::vector<int> &lower, const std::vector<int> &upper,
                       const QVariantList &values);

// KXObject: one kernel object of a model.
class CKXObjectAuto : public AutoObject {
public:
    CKXObjectAuto(AutomationHost &host, CKXObjectsAuto &owner, kx_OBJ object);
    kx_OBJ Object() const { return m_object; }
    void SetObject(kx_OBJ object) { m_object = object; }

protected:
    QVariant Call(int number, bool put, const QVariantList &args) override;
    void CheckAlive() override;

private:
    QVariant Identity(int number, bool put, const QVariantList &args);
    QVariant Geometry(int number, const QVariantList &args);
    QVariant Defining(int number, bool put, const QVariantList &args);
    CKXObjectsAuto &m_owner;
    kx_OBJ m_object;
};

// KXObjects: the wrappers of one model, system objects first.
class CKXObjectsAuto : public AutoObject {
public:
    CKXObjectsAuto(AutomationHost &host, CModelAuto &model);
    ~CKXObjectsAuto() override;

    CModelAuto &ModelAuto() const { return m_model; }
    // The document, with the collection in step with its model.
    CVzfDoc *Doc();
    // The wrapper path of an object of the model (or a system object);
    // Nothing for a null object.
    QVariant PathOf(kx_OBJ object);
    // The kernel object of a KXObject path of this collection; null when
    // the value is not one.
    kx_OBJ ObjectOfPath(const QVariant &v);
    int Count();
    QString PathAt(int position);

    // Upkeep from the kernel's reports.
    void AddObject(kx_OBJ object);
    void RemoveObject(kx_OBJ object);
    void ReplaceObject(kx_OBJ oldObject, kx_OBJ newObject);
    void RemoveAll();

protected:
    QVariant Call(int number, bool put, const QVariantList &args) override;
    void CheckAlive() override;

private:
    void Sync();
    void Build();
    void Append(kx_OBJ object);
    QVariant Add(const QVariant &text);
    QVariant UniqueName(const QVariant &prefix, const QVariant &suffix);
    void Remove(const QVariant &v);
    CKXObjectAuto *Find(const QVariant &v, bool indexAsDouble);

    CModelAuto &m_model;
    kx_MODEL m_builtFor = nullptr;
    bool m_built = false;
    std::vector<std::unique_ptr<CKXObjectAuto>> m_list;
    std::unordered_map<kx_OBJ, CKXObjectAuto *> m_index;
    // Wrappers taken out during a call are deleted once it has returned.
    std::vector<std::unique_ptr<CKXObjectAuto>> m_gone;
    int m_serial = 0;
};

// The enumerator of a KXObjects collection.
class CEnumObjectsAuto : public AutoObject {
public:
    CEnumObjectsAuto(AutomationHost &host, CKXObjectsAuto &objects, CModelAuto &model);

protected:
    QVariant Call(int number, bool put, const QVariantList &args) override;
    void CheckAlive() override;

private:
    CKXObjectsAuto &m_objects;
    CModelAuto &m_model;
    int m_position = 0;
};

// SelectionSet: the document's current selection.
class CSelectionSetAuto : public AutoObject {
public:
    CSelectionSetAuto(AutomationHost &host, CModelAuto &model);

protected:
    QVariant Call(int number, bool put, const QVariantList &args) override;
    void CheckAlive() override;

private:
    void Append(const QVariant &v);
    CModelAuto &m_model;
};

} // namespace corview::automation
