#pragma once

#include <kelvo/Any.h>
#include <kelvo/Object.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Kelvo::Core {

using FactoryMethod = ObjectPtr (*)();
using StaticMethod = Any (*)(std::vector<Any>);
using BinaryOperatorMethod = Any (*)(Any lhs, Any rhs);
using UnaryOperatorMethod = Any (*)(Any operand);

// The registries that evaluation consults (native factories, static methods
// and operator overloads, each keyed by its qualified name) and every object
// that evaluation produced, in the order it was registered.
class EvaluatorContext {
public:
    EvaluatorContext() = default;

    // Each register operation inserts or replaces the entry under the key. A
    // null function is refused: it would be called without a test later.
    void registerFactory(const char* className, FactoryMethod createMethod) {
        factories[checkedKey(className)] = checkedFunction(createMethod);
    }
    void registerStaticMethod(const char* key, StaticMethod static_method) {
        static_methods[checkedKey(key)] = checkedFunction(static_method);
    }
    void registerBinaryOperatorMethod(const char* key, BinaryOperatorMethod bin_op_method) {
        binary_operator_methods[checkedKey(key)] = checkedFunction(bin_op_method);
    }
    void registerUnaryOperatorMethod(const char* key, UnaryOperatorMethod unary_op_method) {
        unary_operator_methods[checkedKey(key)] = checkedFunction(unary_op_method);
    }
    // An object registered already (the same object) is not listed again; a
    // null object is refused.
    void registerObject(ObjectPtr object) {
        if (!object) throw std::runtime_error("EvaluatorContext: registered object must not be null");
        if (!registered.insert(object.get()).second) return;
        registered_objects.push_back(object);
        awaiting_init.push_back(std::move(object));
    }

    std::optional<FactoryMethod> lookup(std::string className) const { return findIn(factories, className); }
    std::optional<StaticMethod> findStaticMethod(const std::string& key) const { return findIn(static_methods, key); }
    std::optional<BinaryOperatorMethod> findBinaryOperator(const std::string& key) const {
        return findIn(binary_operator_methods, key);
    }
    std::optional<UnaryOperatorMethod> findUnaryOperator(const std::string& key) const {
        return findIn(unary_operator_methods, key);
    }

    // Absent keys give an Undefined value; a registered function's exception
    // passes through unchanged.
    Any callStaticMethod(std::string key, std::vector<Any> args) const {
        auto method = findStaticMethod(key);
        return method ? (*method)(args) : Any();
    }
    Any callBinaryOperator(std::string key, Any lhs, Any rhs) const {
        auto method = findBinaryOperator(key);
        return method ? (*method)(lhs, rhs) : Any();
    }
    Any callUnaryOperator(std::string key, Any operand) const {
        auto method = findUnaryOperator(key);
        return method ? (*method)(operand) : Any();
    }

    // In registration order: a listing never depends on where objects were allocated.
    const std::vector<ObjectPtr>& getRegisteredObjects() const { return registered_objects; }

    // Runs triggerOnInit on every registered object that is not initialised
    // yet. An initialised object stays so, and triggering it again does
    // nothing: only the objects registered since the last run, and those that
    // a run left uninitialised, are visited, so that repeated loads on one
    // context cost what each load adds, not everything loaded before.
    void initialiseRegisteredObjects() {
        // A copy: initialisation may register further objects.
        std::vector<ObjectPtr> objects;
        objects.swap(awaiting_init);
        for (const auto& object : objects) {
            if (object) object->triggerOnInit();
        }
        for (auto& object : objects) {
            if (object && !object->isInitialized()) awaiting_init.push_back(std::move(object));
        }
    }

    std::unordered_map<std::string, FactoryMethod> factories;
    std::unordered_map<std::string, StaticMethod> static_methods;
    std::unordered_map<std::string, BinaryOperatorMethod> binary_operator_methods;
    std::unordered_map<std::string, UnaryOperatorMethod> unary_operator_methods;

private:
    // The registered objects, and the same as a set, to register each once.
    std::vector<ObjectPtr> registered_objects;
    std::unordered_set<const Object*> registered;
    // The registered objects not known to be initialised, in registration order.
    std::vector<ObjectPtr> awaiting_init;

    template <class Function>
    static std::optional<Function> findIn(const std::unordered_map<std::string, Function>& functions,
                                          const std::string& key) {
        auto it = functions.find(key);
        if (it == functions.end()) {
            return std::nullopt;
        }
        return it->second;
    }
    static std::string checkedKey(const char* key) {
        if (key == nullptr) {
            throw std::runtime_error("EvaluatorContext: registration key must not be null");
        }
        return std::string(key);
    }
    template <class F>
    static F checkedFunction(F function) {
        if (function == nullptr) {
            throw std::runtime_error("EvaluatorContext: registered function must not be null");
        }
        return function;
    }
};

}  // namespace Kelvo::Core
