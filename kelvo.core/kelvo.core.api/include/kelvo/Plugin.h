#pragma once

#include <kelvo/ErrorReporter.h>
#include <kelvo/Node.h>

#include <memory>
#include <string>
#include <vector>

namespace Kelvo {

// A reader for imported files of some format, supplied by the host. The
// loader picks it by the imported file's extension (dot included, compared
// exactly) and asks it for a document.
class Plugin {
public:
    virtual ~Plugin() = default;

    // A document for the imported file, or empty. `key` is the file's whole
    // text when keyShouldBeSource() is true, else the import's path as written.
    // Problems go into `error_reporter`.
    virtual DocPtr parse(const std::string& key, ImportPtr import_node, Kelvo::ErrorReporter& error_reporter) = 0;
    // The extensions it reads, each with its leading dot.
    virtual std::vector<std::string> extensions() = 0;
    virtual void setPrecision(int precision) = 0;
    virtual bool keyShouldBeSource() = 0;
};

using PluginPtr = std::shared_ptr<Plugin>;
using PluginVector = std::vector<std::shared_ptr<Plugin>>;

}  // namespace Kelvo
