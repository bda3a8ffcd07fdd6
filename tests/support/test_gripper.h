#pragma once

#include <memory>

#include <QJsonObject>

#include <orvo/end_effector.h>

namespace orvo::test {

/// A gripper kind of the tests' own (the host supplies the real ones): a suction width and its kind number.
struct TestGripper : GripperConfig
{
    static constexpr GripperType kType = GripperType(7);

    explicit TestGripper(double width = 0.05) : width(width) {}

    GripperType gripperType() const override { return kType; }
    std::unique_ptr<GripperConfig> clone() const override { return std::make_unique<TestGripper>(*this); }
    QJsonObject toJson() const override { return {{QStringLiteral("width"), width}}; }
    bool setFromJson(const QJsonObject& json) override
    {
        if (!json.value(QStringLiteral("width")).isDouble())
            return false;
        width = json.value(QStringLiteral("width")).toDouble();
        return true;
    }

    double width;
};

} // namespace orvo::test
