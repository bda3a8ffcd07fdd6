#include <orvo/jps.h>
#include <orvo/value_operators.h>

int main()
{
    const orvo::Jps jps{0.5, -0.25};
    const orvo::Pose pose = orvo::Pose(orvo::OVector3d(1, 0, 0)) * orvo::Pose(orvo::OVector3d(0, 1, 0));
    return jps.count() == 2 && pose.position().y() == 1.0 ? 0 : 1;
}
