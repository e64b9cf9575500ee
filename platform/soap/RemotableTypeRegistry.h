#pragma once

// The remotable-type registry: every data type a binding uses, under its contract name and
// namespace. A binding registers its own copy of each type, so one name and namespace may be
// held several times, once per owner.

#include "platform/soap/SoapTypes.h"

#include <memory>
#include <vector>

namespace pendrec::soap {

class RemotableTypeRegistry {
public:
    // Built on first use, so that registrations from any translation unit's start-up find it.
    static RemotableTypeRegistry& instance();

    // A complex type's class, or its element subclass (info->parent set). The registry takes the
    // entry; what it returns stays valid for the registry's life.
    const ClassInfo* registerClass(std::unique_ptr<ClassInfo> info);
    const ArrayInfo* registerArray(std::unique_ptr<ArrayInfo> info);
    const EnumInfo* registerEnumeration(std::unique_ptr<EnumInfo> info);
    const StreamInfo* registerStream(std::unique_ptr<StreamInfo> info);
    // Names the items of an array member of a registered class.
    void registerArrayItemName(const ClassInfo& cls, QStringView member, const QString& itemName);

    // First registration of a name in a namespace; with owner, only that owner's entries.
    const ClassInfo* findClass(QStringView name, QStringView ns, QStringView owner = {}) const;
    const ClassInfo* findElementClass(QStringView name, QStringView ns,
                                      QStringView owner = {}) const;
    const ArrayInfo* findArray(QStringView name, QStringView ns, QStringView owner = {}) const;
    const EnumInfo* findEnumeration(QStringView name, QStringView ns, QStringView owner = {}) const;

    // Entries of one owner (all when owner is empty), in order of registration.
    std::vector<const ClassInfo*> classes(QStringView owner = {}) const;
    std::vector<const ArrayInfo*> arrays(QStringView owner = {}) const;
    std::vector<const EnumInfo*> enumerations(QStringView owner = {}) const;
    std::vector<const StreamInfo*> streams(QStringView owner = {}) const;

private:
    RemotableTypeRegistry() = default;
    std::vector<std::unique_ptr<ClassInfo>> classes_;
    std::vector<std::unique_ptr<ArrayInfo>> arrays_;
    std::vector<std::unique_ptr<EnumInfo>> enumerations_;
    std::vector<std::unique_ptr<StreamInfo>> streams_;
};

} // namespace pendrec::soap
