// The index of the trait models noting members of unknown type, for the
// models taking many traits on, apart from the rest of the context: it is
// asked only while a pass keeps it.
#include <kelvo/AnalysisContext.h>

#include <kelvo/ModelDeclaration.h>
#include <kelvo/TraitImpl.h>

#include <vector>

namespace Kelvo::Analysis {

AnalysisContext::TraitsWithUnknownTypes::TraitsWithUnknownTypes(AnalysisContext& context)
    : context(context), outer(context.traits_with_unknown_types) {
    context.traits_with_unknown_types = this;
}

AnalysisContext::TraitsWithUnknownTypes::~TraitsWithUnknownTypes() { context.traits_with_unknown_types = outer; }

std::vector<ModelDeclaration*> const* AnalysisContext::traitModelsNotingUnknownTypes(ModelDeclaration& model) const {
    // A model with few traits has them all asked, with nothing kept.
    constexpr std::size_t traits_asked_in_full = 8;
    std::vector<TraitImplPtr>& traits = model.getTraits();
    if (!traits_with_unknown_types || traits.size() <= traits_asked_in_full) {
        return nullptr;
    }
    auto [at, fresh] = traits_with_unknown_types->by_model.try_emplace(&model);
    TraitsWithUnknownTypes::Noting& noting = at->second;
    if (fresh || noting.notes != unknown_type_notes) {
        noting.notes = unknown_type_notes;
        noting.trait_models.clear();
        for (auto const& trait : traits) {
            ModelDeclPtr trait_model = trait ? trait->getTraitModel() : nullptr;
            if (trait_model && trait_model->hasMemberFaults(ModelDeclaration::MemberFault::TypeNotFound)) {
                noting.trait_models.push_back(trait_model.get());
            }
        }
    }
    return &noting.trait_models;
}

}  // namespace Kelvo::Analysis
