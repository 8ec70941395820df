// kelvo_bundle_gen: native model classes, SWIG interface and class registry
// of one bundle, generated from the bundle's model files.
//
//   kelvo_bundle_gen --bundle <Name> <dir> --out <dir> --module <module>
//                    [--dep <Name> <dir> <module>]...

#include "BundleModel.h"
#include "Emit.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

// Exit code 2 marks a command-line mistake, set apart from 1, which main returns when loading or
// emitting fails.
int usage() {
    std::fprintf(stderr,
                 "usage: kelvo_bundle_gen --bundle <Name> <dir> --out <dir> --module <module> "
                 "[--dep <Name> <dir> <module>]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace Kelvo::BundleGen;
    std::vector<BundleSource> bundles;
    EmitOptions options;
    bool have_bundle = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option first checks that enough arguments follow it; a short or unknown option
        // falls through to usage() and stops the run.
        if (arg == "--bundle" && i + 2 < argc) {
            // The own bundle is inserted at the front, so it precedes every dependency in the list
            // however the options are ordered.
            bundles.insert(bundles.begin(), BundleSource{argv[i + 1], argv[i + 2], true});
            have_bundle = true;
            i += 2;
        } else if (arg == "--dep" && i + 3 < argc) {
            bundles.push_back(BundleSource{argv[i + 1], argv[i + 2], false});
            // Imported modules are kept in the order their --dep options appear.
            options.imported_modules.push_back(argv[i + 3]);
            i += 3;
        } else if (arg == "--out" && i + 1 < argc) {
            options.out_dir = argv[++i];
        } else if (arg == "--module" && i + 1 < argc) {
            options.module = argv[++i];
        } else {
            return usage();
        }
    }
    // Without --bundle, --out and --module there is nothing to generate, so these three are
    // required.
    if (!have_bundle || options.out_dir.empty() || options.module.empty()) return usage();
    try {
        const BundleModel model = BundleModel::load(bundles);
        emitBundle(model, options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kelvo_bundle_gen: %s\n", error.what());
        return 1;
    }
    return 0;
}
