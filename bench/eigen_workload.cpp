// SPDX-License-Identifier: BSL-1.0
// Eigen's dense decompositions of complex<double> matrices, as a program
// that solves with them runs them: each divides where its scalar code
// divides one complex by another, and gcc makes each such division a call
// of __divdc3 (nm -u shows it; bench/CMakeLists.txt checks). Eigen's
// vectorised kernels divide by their own formula, so only the scalar
// divisions are calls: the stream is what this code passes, whatever that
// is. Built with -O2 -ffp-contract=off for x86-64-v3, as the portable
// object is.
#include "eigen_workload.h"

#include <Eigen/Dense>

#include <chrono>
#include <complex>
#include <cstring>
#include <random>

using Matrix = Eigen::Matrix<std::complex<double>, Eigen::Dynamic, Eigen::Dynamic>;

#define EIGEN_VERSION_TEXT(a, b, c) EIGEN_VERSION_JOIN(a, b, c)
#define EIGEN_VERSION_JOIN(a, b, c) #a "." #b "." #c

extern "C" {
const char *const eigen_step_names[kEigenSteps] = {
    "PartialPivLU",        "FullPivLU",  "LLT",    "LDLT",    "HouseholderQR",
    "ColPivHouseholderQR", "JacobiSVD",  "BDCSVD", "inverse",
};
volatile size_t eigen_current_step = 0;
// The run takes a couple of seconds. JacobiSVD's sweeps of 2 x 2
// rotations cost far more per entry than a factorisation, so its matrix is
// smaller.
const int eigen_size = 500, eigen_jacobi_size = 200;
const char eigen_version[] = EIGEN_VERSION_TEXT(EIGEN_WORLD_VERSION, EIGEN_MAJOR_VERSION, EIGEN_MINOR_VERSION);
}

namespace {

constexpr int kRightHandSides = 8;

Matrix random_matrix(std::mt19937_64 &g, int rows, int cols)
{
    std::uniform_real_distribution<double> u(-1, 1);
    Matrix m(rows, cols);
    for (int j = 0; j < cols; j++)
        for (int i = 0; i < rows; i++)
            m(i, j) = {u(g), u(g)};
    return m;
}

// FNV-1a over the bits of every result, in order.
struct Digest {
    uint64_t h = 1469598103934665603u;
    template <typename Expression>
    void add(const Expression &e)
    {
        // Evaluated once: a solve's or an inverse's expression would solve
        // again for every coefficient read.
        const auto m = e.eval();
        for (Eigen::Index j = 0; j < m.cols(); j++)
            for (Eigen::Index i = 0; i < m.rows(); i++) {
                const auto v = m(i, j);
                unsigned char bytes[sizeof v];
                std::memcpy(bytes, &v, sizeof v);
                for (unsigned char b : bytes)
                    h = (h ^ b) * 1099511628211u;
            }
    }
};

} // namespace

uint64_t eigen_workload(double seconds[kEigenSteps])
{
    std::mt19937_64 g(20270104);
    const int n = eigen_size;
    const Matrix a = random_matrix(g, n, n), b = random_matrix(g, n, kRightHandSides);
    // A Hermitian positive definite matrix for LLT, an indefinite one for LDLT.
    const Matrix m = random_matrix(g, n, n);
    const Matrix positive = m * m.adjoint() + n * Matrix::Identity(n, n), indefinite = m + m.adjoint();
    const Matrix small = random_matrix(g, eigen_jacobi_size, eigen_jacobi_size);
    Digest d;
    size_t step = 0;
    const auto timed = [&](auto &&work) {
        eigen_current_step = step;
        const auto start = std::chrono::steady_clock::now();
        work();
        seconds[step++] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    timed([&] { d.add(Eigen::PartialPivLU<Matrix>(a).solve(b)); });
    timed([&] { d.add(Eigen::FullPivLU<Matrix>(a).solve(b)); });
    timed([&] { d.add(Eigen::LLT<Matrix>(positive).solve(b)); });
    timed([&] { d.add(Eigen::LDLT<Matrix>(indefinite).solve(b)); });
    timed([&] { d.add(Eigen::HouseholderQR<Matrix>(a).solve(b)); });
    timed([&] { d.add(Eigen::ColPivHouseholderQR<Matrix>(a).solve(b)); });
    timed([&] {
        const Eigen::JacobiSVD<Matrix> svd(small, Eigen::ComputeThinU | Eigen::ComputeThinV);
        d.add(svd.singularValues());
        d.add(svd.matrixU());
        d.add(svd.matrixV());
    });
    timed([&] {
        const Eigen::BDCSVD<Matrix> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
        d.add(svd.singularValues());
        d.add(svd.matrixU());
        d.add(svd.matrixV());
    });
    timed([&] { d.add(a.inverse()); });
    return d.h;
}
