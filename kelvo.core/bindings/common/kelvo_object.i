// The core runtime's values, objects and lists. The core module includes this
// file; every bundle module imports it, so that all modules share one proxy
// class per type and accept each other's objects.
%{
#include <kelvo/Any.h>
#include <kelvo/Object.h>

#include <unordered_set>
#include <utility>
#include <vector>
%}

%kelvo_object_class(Kelvo::Core::Object)

%template(StringVector) std::vector<std::string>;
%template(BoolVector) std::vector<bool>;
%template(IntVector) std::vector<int64_t>;
%template(UIntVector) std::vector<uint64_t>;
%template(DoubleVector) std::vector<double>;

// The copy of an Any is one of its constructors (implicit in C++).
%copyctor Kelvo::Core::Any;
%ignore Kelvo::Core::Any::operator!=;
%ignore Kelvo::Core::Any::asArray;
%rename(asArray) Kelvo::Core::Any::asArrayCopy;
%extend Kelvo::Core::Any {
    std::vector<Kelvo::Core::Any> asArrayCopy() const { return $self->asArray(); }
    bool __ne__(const Kelvo::Core::Any& rhs) const { return !$self->equal(rhs); }
}
// The constructor from a list and fromArray take any Python sequence of values.
%kelvo_list_parameter(Kelvo::Core::Any)
%include <kelvo/Any.h>
%template(AnyVector) std::vector<Kelvo::Core::Any>;
%kelvo_vector_elements(Kelvo::Core::Object, fromObjectPtr)
%template(ObjectVector) std::vector<std::shared_ptr<Kelvo::Core::Object>>;
// What extractEntriesTo appends to: (field name, value) pairs.
%include <std_pair.i>
%kelvo_pair(Entry, std::string, Kelvo::Core::Any)
%template(EntryVector) std::vector<std::pair<std::string, Kelvo::Core::Any>>;

// The storage of an object's dynamic fields is its own affair: Python reads
// them through getDynamic and extractEntriesTo.
%ignore Kelvo::Core::DynamicFields;
%ignore Kelvo::Core::FieldNames;
%ignore Kelvo::Core::Object::type;
%ignore Kelvo::Core::Object::owner;
%ignore Kelvo::Core::Object::defaultFields;
%ignore Kelvo::Core::Object::setName;
// Python collects the reachable objects into an ObjectVector, in the order
// the walk first reaches them (a set of shared pointers has no Python class,
// and its order would be hash order).
%ignore Kelvo::Core::Object::extractNestedObjectFieldsTo;
%rename(extractNestedObjectFieldsTo) Kelvo::Core::Object::nestedObjectFieldsInto;
// Python receives a copy of the annotation list: a view into the object would
// outlive an object that Python lets go of.
%ignore Kelvo::Core::Object::getAnnotations;
%rename(getAnnotations) Kelvo::Core::Object::annotationsCopy;
%extend Kelvo::Core::Object {
    std::string __str__() { return $self->toJson(false); }
    Kelvo::Core::AnnotationVector annotationsCopy() const { return $self->getAnnotations(); }
    // Depth first, each object entered once; objects already in `output` are
    // neither added nor entered.
    void nestedObjectFieldsInto(Kelvo::Core::ObjectVector& output) const {
        std::unordered_set<const Kelvo::Core::Object*> reached;
        for (const auto& object : output) reached.insert(object.get());
        $self->extractNestedObjectFieldsTo(output, reached);
    }
}
%include <kelvo/Object.h>
