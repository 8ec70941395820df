#include <kelvo/Error.h>
#include <kelvo/ErrorReporter.h>

#include <gtest/gtest.h>

#include <vector>

using namespace Kelvo;

namespace {

struct NamingVisitor : ErrorVisitor {
    std::string visit(const Error& e) override { return "error " + std::to_string(e.getErrorCode()); }
    std::string visit(const CycleFoundError& e) override { return "cycle " + e.getModelName(); }
    std::string visit(const StringParameterError& e) override { return "param " + e.getStringParameter(); }
};

Token at(std::string lexeme, line_t line, col_t column) {
    return Token(TokenType::Identifier, std::move(lexeme), line, column);
}

TEST(Error, FactoriesFixCodesAndPositions) {
    struct Case {
        std::shared_ptr<StringParameterError> error;
        error_code_t code;
        line_t line;
        col_t column;
        std::string source, parameter;
    };
    const TokenVector path{at("a", 4, 9), at("b", 4, 11), at("c", 4, 13)};
    const Case cases[] = {
        {TypeNotFound::create(path, "f"), 20001, 4, 9, "f", "a.b.c"},
        {VariableNotFound::create(1, 2, "f", "v"), 20002, 1, 2, "f", "v"},
        {MethodNotFound::create(at("m", 3, 4), "A.m", "f"), 20003, 3, 4, "f", "A.m"},
        {MemberNotFound::create(at("x", 5, 6), "f"), 20004, 5, 6, "f", "x"},
        {SymbolAlreadyDefined::create(1, 2, "f", "s"), 20006, 1, 2, "f", "s"},
        {SymbolAlreadyAssigned::create(at("y", 7, 8), "f"), 20007, 7, 8, "f", "y"},
        {ExpectedTrait::create(path, "f"), 20015, 4, 9, "f", "a.b.c"},
        {ReferencesAreReadOnly::create(1, 2, "r", "f"), 20019, 1, 2, "f", "r"},
        {NoPluginForImportedFile::create(1, 2, "f", "p"), 10022, 1, 2, "f", "p"},
        {ImportedFileNotFound::create(1, 2, "f", "i"), 10023, 1, 2, "f", "i"},
        {MissingAssignmentError::create(1, 2, "f", "A.x"), 30003, 1, 2, "f", "A.x"},
        {CircularDependency::create(1, 2, "f", "a -> a"), 30004, 1, 2, "f", "a -> a"},
        {ModelDeclarationNotFound::create(1, 1, "f", "M"), 30008, 1, 1, "f", "M"},
        {FileNotFound::create(0, 0, "f", "n"), 30009, 0, 0, "f", "n"},
        {ModelNotInitializable::create(1, 2, "m", "f"), 30010, 1, 2, "f", "m"},
        {DependencyNotSatisfied::create(1, 2, "d", "f"), 30011, 1, 2, "f", "d"},
        {StringParameterError::create(12345, 1, 2, "f", "s"), 12345, 1, 2, "f", "s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error->getErrorCode(), c.code);
        EXPECT_EQ(c.error->getLine(), c.line) << c.code;
        EXPECT_EQ(c.error->getColumn(), c.column) << c.code;
        EXPECT_EQ(c.error->getSourceId(), c.source) << c.code;
        EXPECT_EQ(c.error->getStringParameter(), c.parameter) << c.code;
    }
}

TEST(Error, NamedAccessorsReadTheParameter) {
    EXPECT_EQ(TypeNotFound::create({at("a", 1, 1)}, "f")->getTypeSegments(), "a");
    EXPECT_EQ(MissingAssignmentError::create(1, 1, "f", "p")->getVarDeclarationPath(), "p");
    EXPECT_EQ(CircularDependency::create(1, 1, "f", "c")->getCycleAsString(), "c");
    EXPECT_EQ(ModelDeclarationNotFound::create(1, 1, "f", "M")->getModelName(), "M");
}

TEST(Error, CycleFoundErrorAndVisitorDispatch) {
    const auto cycle = CycleFoundError::create(3, 5, "f", "M", "a -> b -> a");
    EXPECT_EQ(cycle->getErrorCode(), 20008);
    EXPECT_EQ(cycle->getSourceId(), "f");
    EXPECT_EQ(cycle->getModelName(), "M");
    EXPECT_EQ(cycle->getCyclicNodesAsString(), "a -> b -> a");

    NamingVisitor visitor;
    const std::shared_ptr<Error> plain = Error::create(99999, 0, 0, "");
    const std::shared_ptr<Error> asBase = cycle;
    const std::shared_ptr<Error> named = MemberNotFound::create(at("x", 1, 1), "f");
    EXPECT_EQ(plain->accept(visitor), "error 99999");
    EXPECT_EQ(asBase->accept(visitor), "cycle M");
    EXPECT_EQ(named->accept(visitor), "param x");
}

TEST(ErrorReporter, KeepsEveryReportInOrder) {
    ErrorReporter reporter;
    EXPECT_EQ(reporter.getErrorCount(), 0u);
    const auto first = Error::create(1, 1, 1, "a");
    reporter.reportError(first);
    reporter.reportError(first);
    reporter.reportError(Error::create(2, 1, 1, "b"));
    ASSERT_EQ(reporter.getErrorCount(), 3u);
    const Errors errors = reporter.getErrors();
    EXPECT_EQ(errors[0], errors[1]);
    EXPECT_EQ(errors[2]->getErrorCode(), 2);
    std::size_t walked = 0;
    for (const auto& error : reporter) walked += error != nullptr;
    EXPECT_EQ(walked, 3u);
}

// Within a load an error with the code, place and text of one reported
// already is the same fault; one without a line says nothing of where it
// was made, and each is kept.
TEST(ErrorReporter, FoldsOnlyPlacedRepeatsWithinALoad) {
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Error>> reported;
        std::size_t kept;
    };
    const Case cases[] = {
        {"SamePlaceAndText",
         {StringParameterError::create(20005, 3, 18, "a", "t"), StringParameterError::create(20005, 3, 18, "a", "t")},
         1},
        {"OtherText",
         {StringParameterError::create(20005, 3, 18, "a", "t"), StringParameterError::create(20005, 3, 18, "a", "u")},
         2},
        {"OtherFile", {Error::create(30001, 3, 22, "a"), Error::create(30001, 3, 22, "b")}, 2},
        {"OtherColumn", {Error::create(30001, 3, 22, "a"), Error::create(30001, 3, 23, "a")}, 2},
        {"NoLine",
         {StringParameterError::create(20005, 0, 0, "a", "t"), StringParameterError::create(20005, 0, 0, "a", "t")},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorReporter reporter;
        {
            ErrorReporter::LoadScope load(reporter);
            for (const auto& error : c.reported) reporter.reportError(error);
        }
        EXPECT_EQ(reporter.getErrorCount(), c.kept);
        // The next load reports its own errors again.
        {
            ErrorReporter::LoadScope load(reporter);
            reporter.reportError(c.reported.front());
        }
        EXPECT_EQ(reporter.getErrorCount(), c.kept + 1);
    }
}

}  // namespace
