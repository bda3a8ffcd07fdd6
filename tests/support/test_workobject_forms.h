#pragma once

#include <QJsonArray>
#include <QString>

#include <orvo_app_util/app_keys.h>

#include <orvo/workobject_size.h>

namespace orvo::test {

/// A box form registered by the tests as "cuboid": its JSON is an array [x, y, z] or an object with
/// the array under "size".
class TestCuboid : public WorkobjectSize
{
public:
    using WorkobjectSize::isApprox;

    WorkobjectSize* clone() const override { return new TestCuboid(*this); }
    bool setFromJson(const QJsonValue& value) override
    {
        if (!WorkobjectSize::setFromJson(value))
            return false;
        const QJsonArray size = value.isArray() ? value.toArray() : value.toObject().value("size").toArray();
        return size.isEmpty() || m_size.setFromJson(size);
    }
    QJsonObject toJson() const override
    {
        QJsonObject json = WorkobjectSize::toJson();
        json.insert(json_keys::object_type, "cuboid");
        json.insert("size", m_size.toJson());
        return json;
    }
    QString objectForm() const override { return QStringLiteral("cuboid"); }
    QString toString() const override { return QStringLiteral("cuboid"); }
    OVector3d bbox() const override { return m_size; }
    Pose collisionModelOrigin() const override { return Pose(OVector3d(0.0, 0.0, m_size.z() / 2)); }
    bool isApprox(const WorkobjectSize& other, double precision) const override
    {
        const auto* box = dynamic_cast<const TestCuboid*>(&other);
        return box && (box->m_size.toEigen() - m_size.toEigen()).cwiseAbs().maxCoeff() <= precision;
    }

    void setSize(const OVector3d& size) { m_size = size; }

private:
    OVector3d m_size;
};

/// A form registered by the tests as "spy": it records what the library passes to it, and refuses
/// setObjectForm() when told to.
class SpyForm : public WorkobjectSize
{
public:
    using WorkobjectSize::isApprox;

    WorkobjectSize* clone() const override { return new SpyForm(*this); }
    bool setFromJson(const QJsonValue& value) override
    {
        readValue = value;
        return WorkobjectSize::setFromJson(value) && !value.toObject().value("refuseJson").toBool();
    }
    QJsonObject toJson() const override { return WorkobjectSize::toJson(); }
    QString objectForm() const override { return form; }
    QString toString() const override { return QStringLiteral("spy"); }
    OVector3d bbox() const override { return extent; }
    Pose collisionModelOrigin() const override { return Pose(OVector3d(1.0, 2.0, 3.0)); }
    bool isApprox(const WorkobjectSize&, double precision) const override
    {
        lastPrecision = precision;
        return true;
    }
    bool setObjectForm(const QString& name) override
    {
        form = name;
        return !refuseForm;
    }

    /// Forms created while this is set refuse setObjectForm().
    static bool& refuseNextForms()
    {
        static bool refuse = false;
        return refuse;
    }

    bool refuseForm = refuseNextForms();
    QJsonValue readValue;
    QString form;
    OVector3d extent{0.1, 0.2, 0.3};
    mutable double lastPrecision = 0.0;
};

/// Registers "cuboid" and "spy" with the process-wide registry (once per process).
inline void registerTestWorkobjectForms()
{
    WorkobjectSize::creator().registerForm("cuboid", [] { return new TestCuboid; });
    WorkobjectSize::creator().registerForm("spy", [] { return new SpyForm; });
}

} // namespace orvo::test
