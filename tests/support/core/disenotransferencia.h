/*
 * Holds one fixed list of column codes, built on the first call and handed out by const reference,
 * so that both the spelling and the position of each column can be compared with a layout obtained
 * elsewhere.
 */
#pragma once
// The transfer layout's 230 counts in their order, written out by hand: the
// transfer files of other installations have these columns in this order,
// so a change of the dictionary must not carry the tests along with it.

#include <QStringList>

// The reference stays valid until the program's statics are destroyed, and since the function is
// inline, every source file that includes it shares the same list. A caller that needs to change
// the list must take a copy.
inline const QStringList &codigosTransferencia()
{
    // Ten codes to a line, so a position can be read off: VAC06 opens the second line and has
    // index 10, and VCV70 closes the last with index 229. The order is not alphabetical (BIO50
    // stands before BIO03, and VTD19 follows VTD03), so sorting or regrouping the codes would
    // change the layout they describe.
    static const QStringList c{
    "VBC01", "VBC02", "BIO50", "BIO03", "VBC03", "VBC51", "VBC52", "VBC53", "VBC54", "VBC55",
    "VAC06", "VHB01", "VHB02", "VHB03", "VHB04", "VHB05", "VHB06", "VHB51", "VHB52", "VHB53",
    "VHB54", "VHB55", "VAC67", "VAC68", "VAC69", "VAC70", "VHX01", "VHX02", "VHX03", "VHX04",
    "VHX51", "VHX52", "VHX53", "VHX54", "VHX55", "VHX56", "VHX57", "VHX58", "VAC12", "VAC13",
    "VPD51", "VPD52", "VRV01", "VRV02", "VRV03", "VRV04", "VRV51", "VRV52", "VRV53", "VRV54",
    "VAC17", "VAC18", "VAC19", "VNC01", "VNC02", "VNC03", "VAC93", "VAC94", "VNC51", "VNC52",
    "VNC53", "VNC54", "VNC55", "VNC56", "VNC57", "VNC58", "VNP01", "VNP51", "VAC23", "VTV01",
    "VAC81", "VTV02", "VTV03", "VTV51", "VTV52", "VTV53", "VTV54", "VTV55", "VAC82", "VAC91",
    "VAC83", "VDV51", "VDV52", "VDV53", "VPH05", "VPH06", "VPH07", "VPH08", "VAC84", "VAC85",
    "VAC92", "VPH09", "VPH10", "VPH11", "VPH51", "VPH52", "VPH53", "VPH54", "VPH55", "VPH56",
    "VPH57", "VPH58", "VPH59", "VPH60", "VAC36", "VAR01", "VAC38", "VAR51", "VAR52", "VAR53",
    "VAC87", "BIO88", "VHA51", "VHA52", "VAC39", "VAC40", "VAC47", "VAC48", "VTD01", "VTD02",
    "VAC55", "VAC56", "VTD51", "VTD52", "VTD53", "VTD54", "VTD55", "VTD56", "VTD57", "VTD58",
    "VTD03", "VTD19", "VTD20", "VAC43", "VTD05", "VTD21", "VTD22", "VAC46", "VTD59", "VTD60",
    "VTD61", "VTD62", "VTD63", "VTD64", "VTD65", "VTD66", "VTD07", "VTD23", "VTD24", "VAC51",
    "VTD09", "VTD25", "VTD26", "VAC54", "VTD67", "VTD68", "VTD69", "VTD70", "VTD71", "VTD72",
    "VTD73", "VTD74", "VTD11", "VTD27", "VTD28", "VTD13", "VTD14", "VTD29", "VTD30", "VTD16",
    "VTD75", "VTD76", "VTD77", "VTD78", "VTD79", "VTD80", "VTD81", "VTD82", "VTD31", "VTD32",
    "VTD33", "VAC59", "VTD34", "VTD35", "VTD36", "VAC62", "VAC63", "VDP51", "VDP01", "VCV01",
    "VCV02", "VCV03", "VCV04", "VCV05", "VCV06", "VCV07", "VCV08", "VCV09", "VCV10", "VCV11",
    "VCV12", "VCV13", "VCV14", "VCV15", "VCV16", "VCV17", "VCV18", "VCV19", "VCV20", "VCV21",
    "VCV51", "VCV52", "VCV53", "VCV54", "VCV55", "VCV56", "VCV57", "VCV58", "VCV59", "VCV60",
    "VCV61", "VCV62", "VCV63", "VCV64", "VCV65", "VCV66", "VCV67", "VCV68", "VCV69", "VCV70"
    };
    return c;
}
