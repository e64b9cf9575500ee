#pragma once

#include "platform/report/model/Units.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace pendrec::report {

class Component;
class Group;
class Report;

enum class BandKind { PageHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

// A horizontal strip of the page printed at a fixed point of the run. A dynamic band is as tall
// as its visible content needs (stretching memos grow it, hidden rows shrink it); a fixed band
// always takes height().
class Band {
public:
    Band(Report* report, BandKind kind, const QString& name, Group* group = nullptr);
    ~Band();
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    BandKind kind() const { return kind_; }
    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    Report* report() const { return report_; }
    Group* group() const { return group_; }

    double height() const { return height_; } // millimetres
    void setHeight(double mm) { height_ = mm; }
    double heightInches() const { return mmToInches(height_); }
    void setHeightInches(double in) { height_ = inchesToMm(in); }
    bool dynamicHeight() const { return dynamic_; }
    void setDynamicHeight(bool on) { dynamic_ = on; }
    bool visible() const { return visible_; }
    void setVisible(bool on) { visible_ = on; }

    // Runs each time just before the band prints; may change captions, visibility, positions.
    void setBeforePrint(std::function<void()> handler) { beforePrint_ = std::move(handler); }
    const std::function<void()>& beforePrint() const { return beforePrint_; }

    // Creates a component owned by the band: band->add<Label>("lblTitle", "Title").
    template <class T, class... Args> T* add(const QString& name, Args&&... args) {
        auto c = std::make_unique<T>(name, std::forward<Args>(args)...);
        T* raw = c.get();
        adopt(std::move(c));
        return raw;
    }
    void adopt(std::unique_ptr<Component> component);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component* findComponent(const QString& name) const;

private:
    Report* report_;
    BandKind kind_;
    QString name_;
    Group* group_;
    double height_ = 0;
    bool dynamic_ = false;
    bool visible_ = true;
    std::function<void()> beforePrint_;
    std::vector<std::unique_ptr<Component>> components_;
};

} // namespace pendrec::report
