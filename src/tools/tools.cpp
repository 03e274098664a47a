// Placeholder translation unit until the first tool window lands here.
namespace tools {}
