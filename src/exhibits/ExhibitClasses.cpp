#include "exhibits/ExhibitClasses.h"

#include "exhibits/ArContents_bs.h"
#include "exhibits/ArContents_hd.h"
#include "exhibits/ArContents_jj.h"
#include "exhibits/ArContents_kc.h"
#include "exhibits/ArContents_pk.h"
#include "exhibits/ArContents_sg.h"

namespace vellora {

const std::vector<std::pair<const char*, ExhibitRegistry::Factory>>& ExhibitClassTable() {
    static const std::vector<std::pair<const char*, ExhibitRegistry::Factory>> table = {
        {"ArContent_mbs03", ExhibitRegistry::FactoryOf<ArContent_mbs03>()},
        {"ArContent_mbs08", ExhibitRegistry::FactoryOf<ArContent_mbs08>()},
        {"ArContent_mbs09", ExhibitRegistry::FactoryOf<ArContent_mbs09>()},
        {"ArContent_mbs10", ExhibitRegistry::FactoryOf<ArContent_mbs10>()},
        {"ArContent_mbs11", ExhibitRegistry::FactoryOf<ArContent_mbs11>()},
        {"ArContent_mbs14", ExhibitRegistry::FactoryOf<ArContent_mbs14>()},
        {"ArContent_mbs17", ExhibitRegistry::FactoryOf<ArContent_mbs17>()},
        {"ArContent_mbs19", ExhibitRegistry::FactoryOf<ArContent_mbs19>()},
        {"ArContent_mbs20", ExhibitRegistry::FactoryOf<ArContent_mbs20>()},
        {"ArContent_mhd81", ExhibitRegistry::FactoryOf<ArContent_mhd81>()},
        {"ArContent_mhd87", ExhibitRegistry::FactoryOf<ArContent_mhd87>()},
        {"ArContent_mhd90", ExhibitRegistry::FactoryOf<ArContent_mhd90>()},
        {"ArContent_mhd96", ExhibitRegistry::FactoryOf<ArContent_mhd96>()},
        {"ArContent_mhd102", ExhibitRegistry::FactoryOf<ArContent_mhd102>()},
        {"ArContent_mhd103", ExhibitRegistry::FactoryOf<ArContent_mhd103>()},
        {"ArContent_mjj00", ExhibitRegistry::FactoryOf<ArContent_mjj00>()},
        {"ArContent_mjj12", ExhibitRegistry::FactoryOf<ArContent_mjj12>()},
        {"ArContent_mjj19", ExhibitRegistry::FactoryOf<ArContent_mjj19>()},
        {"ArContent_mjj35", ExhibitRegistry::FactoryOf<ArContent_mjj35>()},
        {"ArContent_mjj46", ExhibitRegistry::FactoryOf<ArContent_mjj46>()},
        {"ArContent_mjj55", ExhibitRegistry::FactoryOf<ArContent_mjj55>()},
        {"ArContent_mjj57", ExhibitRegistry::FactoryOf<ArContent_mjj57>()},
        {"ArContent_mjj58", ExhibitRegistry::FactoryOf<ArContent_mjj58>()},
        {"ArContent_mjj63", ExhibitRegistry::FactoryOf<ArContent_mjj63>()},
        {"ArContent_mjj66", ExhibitRegistry::FactoryOf<ArContent_mjj66>()},
        {"ArContent_mjj71", ExhibitRegistry::FactoryOf<ArContent_mjj71>()},
        {"ArContent_mkc00", ExhibitRegistry::FactoryOf<ArContent_mkc00>()},
        {"ArContent_mkc12", ExhibitRegistry::FactoryOf<ArContent_mkc12>()},
        {"ArContent_mkc13", ExhibitRegistry::FactoryOf<ArContent_mkc13>()},
        {"ArContent_mkc15", ExhibitRegistry::FactoryOf<ArContent_mkc15>()},
        {"ArContent_mkc17", ExhibitRegistry::FactoryOf<ArContent_mkc17>()},
        {"ArContent_mkc18", ExhibitRegistry::FactoryOf<ArContent_mkc18>()},
        {"ArContent_mkc19", ExhibitRegistry::FactoryOf<ArContent_mkc19>()},
        {"ArContent_mkc20", ExhibitRegistry::FactoryOf<ArContent_mkc20>()},
        {"ArContent_mkc21", ExhibitRegistry::FactoryOf<ArContent_mkc21>()},
        {"ArContent_mkc22", ExhibitRegistry::FactoryOf<ArContent_mkc22>()},
        {"ArContent_mkc24", ExhibitRegistry::FactoryOf<ArContent_mkc24>()},
        {"ArContent_mkc25", ExhibitRegistry::FactoryOf<ArContent_mkc25>()},
        {"ArContent_mpk02", ExhibitRegistry::FactoryOf<ArContent_mpk02>()},
        {"ArContent_mpk14", ExhibitRegistry::FactoryOf<ArContent_mpk14>()},
        {"ArContent_mpk19", ExhibitRegistry::FactoryOf<ArContent_mpk19>()},
        {"ArContent_mpk20", ExhibitRegistry::FactoryOf<ArContent_mpk20>()},
        {"ArContent_mpk22", ExhibitRegistry::FactoryOf<ArContent_mpk22>()},
        {"ArContent_mpk24", ExhibitRegistry::FactoryOf<ArContent_mpk24>()},
        {"ArContent_mpk25", ExhibitRegistry::FactoryOf<ArContent_mpk25>()},
        {"ArContent_mpk32", ExhibitRegistry::FactoryOf<ArContent_mpk32>()},
        {"ArContent_msg57", ExhibitRegistry::FactoryOf<ArContent_msg57>()},
        {"ArContent_msg58", ExhibitRegistry::FactoryOf<ArContent_msg58>()},
        {"ArContent_msg59", ExhibitRegistry::FactoryOf<ArContent_msg59>()},
        {"ArContent_msg60", ExhibitRegistry::FactoryOf<ArContent_msg60>()},
        {"ArContent_msg61", ExhibitRegistry::FactoryOf<ArContent_msg61>()},
        {"ArContent_msg65", ExhibitRegistry::FactoryOf<ArContent_msg65>()},
        {"ArContent_msg66", ExhibitRegistry::FactoryOf<ArContent_msg66>()},
        {"ArContent_msg67", ExhibitRegistry::FactoryOf<ArContent_msg67>()},
        {"ArContent_msg68", ExhibitRegistry::FactoryOf<ArContent_msg68>()},
        {"ArContent_msg72", ExhibitRegistry::FactoryOf<ArContent_msg72>()},
        {"ArContent_msg73", ExhibitRegistry::FactoryOf<ArContent_msg73>()},
        {"ArContent_msg74", ExhibitRegistry::FactoryOf<ArContent_msg74>()},
        {"ArContent_msg75", ExhibitRegistry::FactoryOf<ArContent_msg75>()},
        {"ArContent_msg76", ExhibitRegistry::FactoryOf<ArContent_msg76>()},
    };
    return table;
}

}  // namespace vellora
