// Resolution of package paths: mesh paths written as "package://<name>/..."
// become paths inside the package's directory.
//
// The rewrite is text only: the result is the package directory followed by
// the rest of the mesh path as the model wrote it, with no normalisation and
// no check against the file system. Whoever opens the files must confine them.

#include <kelvo/Urdf/PackagePath.h>

#include <kelvo/Physics3D/Bodies/RigidBody.h>
#include <kelvo/Physics3D/Charges/ExternalTriMeshGeometry.h>
#include <kelvo/Physics3D/FindObjectFieldsOfType.h>
#include <kelvo/Physics3D/System.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Kelvo::Urdf {

namespace {

using Kelvo::Physics3D::findObjectFieldsOfType;

// Rewrites the meshes held directly by `body` that lie in the package.
void resolveMeshesOf(const Kelvo::Physics3D::Bodies::RigidBody& body, const std::string& prefix,
                     const std::string& directory) {
    using Kelvo::Physics3D::Charges::ExternalTriMeshGeometry;
    for (const auto& mesh : findObjectFieldsOfType<ExternalTriMeshGeometry>(body)) {
        const std::string path = mesh->path();
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        // "package://" and the name go; the slash after the name stays.
        mesh->setDynamic("path", Kelvo::Core::Any(directory + path.substr(prefix.size() - 1)));
    }
}

// Nested systems first, depth first; then the meshes of the system's rigid
// bodies; then other package paths of the same name, which are reported.
// `walk` holds the systems on the way from the owner down to `system`: object
// fields can lead back to a system already on the way, and such a system is
// not entered again, so every walk ends.
void resolvePackagePaths(const std::shared_ptr<Kelvo::Physics3D::System>& system, const PackagePath& package,
                         std::vector<const Kelvo::Core::Object*>& walk) {
    walk.push_back(system.get());
    for (const auto& nested : findObjectFieldsOfType<Kelvo::Physics3D::System>(*system)) {
        if (std::find(walk.begin(), walk.end(), nested.get()) != walk.end()) continue;
        resolvePackagePaths(nested, package, walk);
    }

    const std::string prefix = "package://" + package.name() + "/";
    const std::string directory = package.path();
    for (const auto& body : findObjectFieldsOfType<Kelvo::Physics3D::Bodies::RigidBody>(*system)) {
        resolveMeshesOf(*body, prefix, directory);
    }

    for (const auto& other : findObjectFieldsOfType<PackagePath>(*system)) {
        if (other.get() == &package || other->name() != package.name()) continue;
        SPDLOG_WARN("Package path with name {} was defined multiple times: {}:\"{}\"", package.name(), other->getName(),
                    other->path());
    }
    walk.pop_back();
}

}  // namespace

void PackagePath::on_init() {
    auto system = std::dynamic_pointer_cast<Kelvo::Physics3D::System>(getOwner());
    if (!system) {
        SPDLOG_ERROR(
            "When resolving URDF packagepath with name {}, owner of PackagePath is requried to be a "
            "Physics3D::System",
            name());
        return;
    }
    std::vector<const Kelvo::Core::Object*> walk;
    resolvePackagePaths(system, *this, walk);
}

}  // namespace Kelvo::Urdf
