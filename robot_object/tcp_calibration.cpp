#include <orvo/tcp_calibration.h>

#include <limits>

#include <Eigen/SVD>

namespace orvo {

OVector3d calcTcpFromFlangePoses(const std::vector<Pose>& flangePoses, double& error)
{
    if (flangePoses.size() < 3)
        return OVector3d();
    const Eigen::Index pairs = Eigen::Index(flangePoses.size()) - 1;
    const Eigen::Matrix3d r0 = flangePoses[0].getRotationMatrix();
    const Eigen::Vector3d p0 = flangePoses[0].position().toEigen();
    Eigen::MatrixXd a(3 * pairs, 3);
    Eigen::VectorXd b(3 * pairs);
    for (Eigen::Index i = 1; i <= pairs; ++i) {
        const Pose& pose = flangePoses[size_t(i)];
        a.block<3, 3>(3 * (i - 1), 0) = r0 - pose.getRotationMatrix();
        b.segment<3>(3 * (i - 1)) = pose.position().toEigen() - p0;
    }
    // The SVD must never see NaN or infinity (its iterations assume finite entries).
    if (!a.allFinite() || !b.allFinite()) {
        error = std::numeric_limits<double>::infinity();
        return OVector3d();
    }
    // BDCSVD's solve gives the minimum-norm least-squares solution, so a rank-deficient system (rotations
    // about one axis only) still yields a definite answer instead of an arbitrary one.
    const Eigen::BDCSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::Vector3d t = svd.solve(b);
    error = (a * t - b).norm() / double(pairs);
    return OVector3d(t);
}

} // namespace orvo
