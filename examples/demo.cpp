// A first look at the value layer: composing poses and the JSON form of joint positions.
#include <cstdio>

#include <QJsonDocument>

#include <orvo/jps.h>
#include <orvo/value_operators.h>

int main()
{
    using namespace orvo;
    const Pose base(OVector3d(0.0, 0.0, 0.5));
    const Pose shoulder(OVector3d(0.1, 0.0, 0.3), OQuaternion::fromRpy(0.0, M_PI_2, 0.0));
    const Pose tool(OVector3d(0.0, 0.0, 0.2), OQuaternion::fromRpy(0.0, 0.0, M_PI_4));
    const Pose flange = base * shoulder * tool;
    const OVector3d rpy = flange.orientation().toRpy();
    std::printf("flange position: %.4f %.4f %.4f m, rpy: %.4f %.4f %.4f rad\n", flange.position().x(),
                flange.position().y(), flange.position().z(), rpy.x(), rpy.y(), rpy.z());

    const Jps jps{0.1, -1.2, 0.5, 0.0, 1.57, -3.14};
    const QByteArray json = QJsonDocument(jps.toJson()).toJson(QJsonDocument::Compact);
    const Jps back(QJsonDocument::fromJson(json).array());
    std::printf("jps %s -> %s -> %s (%s)\n", jps.toString().c_str(), json.constData(), back.toString().c_str(),
                back == jps ? "lossless" : "LOST");
    return back == jps ? 0 : 1;
}
