/*
 * Pairs each exhibit behaviour that is written as a class with a factory that adds that class to
 * an object. The registry copies these pairs into its map before it adds the exhibits that are
 * only data, and the first entry under a name wins, so a class listed here is kept even if the
 * museum table would register an edits behaviour under the same name.
 */
#include "exhibits/ExhibitClasses.h"

#include "exhibits/ArContents_bs.h"
#include "exhibits/ArContents_hd.h"
#include "exhibits/ArContents_jj.h"
#include "exhibits/ArContents_kc.h"
#include "exhibits/ArContents_pk.h"
#include "exhibits/ArContents_sg.h"

namespace vellora {

// Each string must be spelled exactly as ClassNameFor builds it, such as "ArContent_mkc17" from
// "m-kc-17"; under another spelling the dispatch would not find the class.
const std::vector<std::pair<const char*, ExhibitRegistry::Factory>>& ExhibitClassTable() {
    // Built once, on the first call, so the returned reference stays valid while the registry
    // copies from it.
    static const std::vector<std::pair<const char*, ExhibitRegistry::Factory>> table = {
        {"ArContent_mbs09", ExhibitRegistry::FactoryOf<ArContent_mbs09>()},
        {"ArContent_mhd87", ExhibitRegistry::FactoryOf<ArContent_mhd87>()},
        {"ArContent_mhd90", ExhibitRegistry::FactoryOf<ArContent_mhd90>()},
        {"ArContent_mhd96", ExhibitRegistry::FactoryOf<ArContent_mhd96>()},
        {"ArContent_mhd103", ExhibitRegistry::FactoryOf<ArContent_mhd103>()},
        {"ArContent_mjj19", ExhibitRegistry::FactoryOf<ArContent_mjj19>()},
        {"ArContent_mjj35", ExhibitRegistry::FactoryOf<ArContent_mjj35>()},
        {"ArContent_mjj46", ExhibitRegistry::FactoryOf<ArContent_mjj46>()},
        {"ArContent_mkc17", ExhibitRegistry::FactoryOf<ArContent_mkc17>()},
        {"ArContent_mkc20", ExhibitRegistry::FactoryOf<ArContent_mkc20>()},
        {"ArContent_mkc22", ExhibitRegistry::FactoryOf<ArContent_mkc22>()},
        {"ArContent_mpk02", ExhibitRegistry::FactoryOf<ArContent_mpk02>()},
        {"ArContent_mpk19", ExhibitRegistry::FactoryOf<ArContent_mpk19>()},
        {"ArContent_mpk20", ExhibitRegistry::FactoryOf<ArContent_mpk20>()},
        {"ArContent_mpk22", ExhibitRegistry::FactoryOf<ArContent_mpk22>()},
        {"ArContent_mpk25", ExhibitRegistry::FactoryOf<ArContent_mpk25>()},
        {"ArContent_msg66", ExhibitRegistry::FactoryOf<ArContent_msg66>()},
        {"ArContent_msg68", ExhibitRegistry::FactoryOf<ArContent_msg68>()},
    };
    return table;
}

}  // namespace vellora
