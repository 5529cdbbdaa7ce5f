// Tongyin — writing the built-in syllabary (data/fangyan.tsv, 6,056 records, key order 韵－声－调)
// in every publication format and both layouts, through the temporary file and the rename, as
// an export does. Goal: under one second for each. And the workbook of ten times the benchmark
// data (596,510 records, benchdata.h), the syllabary in both layouts and the list: goal under
// five seconds each (bench/xlsx.sh measures the whole command's peak memory too).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "benchdata.h"
#include "engine/workflowstate.h"
#include "publish/syllabary.h"
#include "publish/writer.h"

namespace {

using namespace tongyin;

// Steps 2 to 4 over the TSV text, the orders as step 2 finds them.
engine::WorkflowState sortedSyllabary(std::istream &in)
{
    engine::WorkflowState state;
    engine::TextColumn columns[5];
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string f;
        for (engine::TextColumn &column : columns) {
            std::getline(fields, f, '\t');
            column.push_back(engine::fromUtf8(f));
        }
    }
    state.table = engine::SyllableTable::fromColumns(columns[0], columns[1], columns[2], columns[3],
                                                     columns[4]);
    engine::SyllableTable &t = state.table;
    const engine::Analysis a = engine::analyseInventories(t);
    engine::readOrderLists(state.orders, a.texts.initials, a.texts.finals, a.texts.tones, u"");
    engine::sortRecords(state, 0);
    return state;
}

engine::WorkflowState builtInSyllabary()
{
    std::ifstream in(std::filesystem::path(TONGYIN_SOURCE_DIR) / "data" / "fangyan.tsv");
    return sortedSyllabary(in);
}

void WriteLargeWorkbook(benchmark::State &bench, publish::Contents contents, publish::Layout layout)
{
    const std::string *text = tongyin::bench::sourceOrSkip(bench, tongyin::bench::LargeTimesTen);
    if (!text)
        return;
    static const engine::WorkflowState state = [&] {
        std::istringstream in(*text);
        return sortedSyllabary(in);
    }();
    publish::PublishOptions options;
    options.contents = contents;
    options.layout = layout;
    const std::filesystem::path target =
        std::filesystem::temp_directory_path() / "tongyin-bench-large.xlsx";
    for (auto _ : bench) {
        const publish::Document doc = publish::buildDocument(
            state.sorted, engine::SortMode::FinalInitialTone, state.orders, options);
        if (!publish::writeDocument(doc, publish::Format::Xlsx, target).ok) {
            bench.SkipWithError("the workbook was not written");
            break;
        }
        bench.counters["bytes"] = static_cast<double>(std::filesystem::file_size(target));
    }
    std::filesystem::remove(target);
}

void Write(benchmark::State &bench, publish::Format format, publish::Layout layout)
{
    static const engine::WorkflowState state = builtInSyllabary();
    publish::PublishOptions options;
    options.layout = layout;
    options.title = u"广州话同音字汇";
    const std::filesystem::path target =
        std::filesystem::temp_directory_path() / ("tongyin-bench." + publish::formatName(format));
    std::size_t bytes = 0;
    for (auto _ : bench) {
        const publish::Document doc = publish::syllabaryDocument(
            state.sorted, engine::SortMode::FinalInitialTone, state.orders, options);
        const publish::WriteResult r = publish::writeDocument(doc, format, target);
        if (!r.ok) {
            bench.SkipWithError("the document was not written");
            break;
        }
        bytes = std::filesystem::file_size(target);
    }
    bench.counters["bytes"] = static_cast<double>(bytes);
    std::filesystem::remove(target);
}

void registerAll()
{
    for (publish::Format f : publish::allFormats)
        for (publish::Layout l : {publish::Layout::Lines, publish::Layout::Table}) {
            const std::string name = "Write/" + publish::formatName(f) +
                                     (l == publish::Layout::Lines ? "/lines" : "/table");
            benchmark::RegisterBenchmark(name.c_str(), Write, f, l)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
        }
    using publish::Contents, publish::Layout;
    for (const auto &[name, contents, layout] :
         {std::tuple{"WriteLarge/xlsx/lines", Contents::Syllabary, Layout::Lines},
          std::tuple{"WriteLarge/xlsx/table", Contents::Syllabary, Layout::Table},
          std::tuple{"WriteLarge/xlsx/list", Contents::List, Layout::Lines}})
        benchmark::RegisterBenchmark(name, WriteLargeWorkbook, contents, layout)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
}

}  // namespace

int main(int argc, char **argv)
{
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
