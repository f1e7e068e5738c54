#!/bin/bash
# make-msi.sh LIST OUTDIR
# Builds OUTDIR/KQUtility.msi from LIST (lines FEATURE|FOLDER|SOURCE, written
# by installer/CMakeLists.txt). Each binary is installed stripped, by the same
# recipe as the installation folder's copies (scripts/strip-binary.sh); its
# debug information stays in the build output beside the stripped copy, as
# OUTDIR/files/FOLDER/NAME.debug, which the copy names (.gnu_debuglink).
# Environment: KQ_WIXL, KQ_OBJCOPY, KQ_VERSION, KQ_MANUFACTURER,
# KQ_ICON.
set -euo pipefail
list=$1
out=$2
files=$out/files
wxs=$out/KQUtility.wxs
msi=$out/KQUtility.msi
# Never changes: later versions find and replace this one by it.
upgrade_code=6A0C2F1E-4B7D-4E59-9C3A-1D8E5F2B7A64
service=ZYMET_Port_Communication_Service
strip=$(cd "$(dirname "$0")/.." && pwd)/scripts/strip-binary.sh

rm -rf "$files"
mkdir -p "$files"
cp "$KQ_ICON" "$files/KQUtility.ico"

# A GUID that stays the same for the same text (a component keeps its id
# from build to build, as Windows Installer requires).
guid() {
    local h
    h=$(printf '%s' "$1" | md5sum | tr a-f A-F)
    printf '%s-%s-4%s-A%s-%s' "${h:0:8}" "${h:8:4}" "${h:13:3}" "${h:17:3}" "${h:20:12}"
}
id() { printf '%s' "$1" | md5sum | cut -c1-20; }
xml() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' <<<"$1"; }

components=$out/components.wxs.part
refs_utility=$out/utility.wxs.part
refs_standins=$out/standins.wxs.part
cleanup=
: >"$components"
: >"$refs_utility"
: >"$refs_standins"

while IFS='|' read -r feature folder src; do
    [ -n "$src" ] || continue
    name=$(basename "$src")
    mkdir -p "$files/$folder"
    dst=$files/$folder/$name
    case "$name" in
    *.exe | *.dll | *.DLL)
        bash "$strip" "$src" "$dst" "$dst.debug"
        ;;
    *) cp "$src" "$dst" ;;
    esac
    key=$(id "$folder/$name")
    [ "$name" = kqcleanup.exe ] && cleanup=F$key
    extra=
    case "$name" in
    KQUtility.exe)
        extra="<Shortcut Id=\"StartMenuShortcut\" Directory=\"ProgramMenuFolder\" Name=\"KQUtility\" Description=\"Set up a KQ receipt printer\" WorkingDirectory=\"INSTALLDIR\" Target=\"[#F$key]\" Icon=\"KQUtility.ico\"/>"
        ;;
    ZymCa.exe) # the port assignment tool is found through App Paths
        extra="<RegistryValue Root=\"HKLM\" Key=\"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ZymCa.exe\" Type=\"string\" Value=\"[#F$key]\"/>"
        extra+="<RegistryValue Root=\"HKLM\" Key=\"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ZymCa.exe\" Name=\"Path\" Type=\"string\" Value=\"[VPORTDIR]\"/>"
        ;;
    PortCommService.exe) # demand start, as the maker's service is registered
        extra="<ServiceInstall Id=\"PortCommService\" Name=\"$service\" DisplayName=\"$service\" Type=\"ownProcess\" Start=\"demand\" ErrorControl=\"normal\" Vital=\"yes\"/>"
        extra+="<ServiceControl Id=\"PortCommServiceControl\" Name=\"$service\" Stop=\"both\" Remove=\"uninstall\" Wait=\"yes\"/>"
        ;;
    esac
    cat >>"$components" <<PART
    <DirectoryRef Id="$folder">
      <Component Id="C$key" Guid="$(guid "$upgrade_code/$folder/$name")" Win64="yes">
        <File Id="F$key" Name="$(xml "$name")" Source="files/$folder/$(xml "$name")" KeyPath="yes"/>
        $extra
      </Component>
    </DirectoryRef>
PART
    if [ "$feature" = StandIns ]; then
        echo "      <ComponentRef Id=\"C$key\"/>" >>"$refs_standins"
    else
        echo "      <ComponentRef Id=\"C$key\"/>" >>"$refs_utility"
    fi
done <"$list"

cat >"$wxs" <<WXS
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="KQUtility" Language="1033" Version="$KQ_VERSION"
           Manufacturer="$(xml "$KQ_MANUFACTURER")" UpgradeCode="$upgrade_code">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine"
             Description="KQUtility $KQ_VERSION" Manufacturer="$(xml "$KQ_MANUFACTURER")"/>
    <Media Id="1" Cabinet="kqutility.cab" EmbedCab="yes"/>
    <MajorUpgrade DowngradeErrorMessage="A newer version of KQUtility is already installed."/>
    <Icon Id="KQUtility.ico" SourceFile="files/KQUtility.ico"/>
    <Property Id="ARPPRODUCTICON" Value="KQUtility.ico"/>
    <Property Id="ARPNOMODIFY" Value="1"/>
    

    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFiles64Folder">
        <Directory Id="ZYMETDIR" Name="ZYMET">
          <Directory Id="INSTALLDIR" Name="KQUtility">
            <Directory Id="LANGDIR" Name="LANG"/>
          </Directory>
          <Directory Id="PORTCOMMDIR" Name="portcommunicationservice"/>
          <Directory Id="KQCOMUSBDIR" Name="KQCOMUSB"/>
          <Directory Id="VPORTDIR" Name="KQ Virtual Port Driver"/>
        </Directory>
      </Directory>
      <Directory Id="ProgramFilesFolder">
        <Directory Id="ZYMETX86DIR" Name="ZYMET">
          <Directory Id="BTDIR" Name="KQ Bluetooth Connector"/>
        </Directory>
      </Directory>
      <Directory Id="ProgramMenuFolder"/>
    </Directory>

$(cat "$components")
    <!-- The maker's folders go with the last of their files (only when empty). -->
    <DirectoryRef Id="ZYMETDIR">
      <Component Id="ZymetFolder" Guid="$(guid "$upgrade_code/ZYMETDIR")" Win64="yes" KeyPath="yes">
        <CreateFolder/>
      </Component>
    </DirectoryRef>
    <DirectoryRef Id="ZYMETX86DIR">
      <Component Id="ZymetX86Folder" Guid="$(guid "$upgrade_code/ZYMETX86DIR")" Win64="yes" KeyPath="yes">
        <CreateFolder/>
      </Component>
    </DirectoryRef>

    <Feature Id="Utility" Title="KQUtility" Level="1" Absent="disallow"
             Description="The utility with its own modules, data, the virtual printer and the fleet tool.">
$(cat "$refs_utility")
      <ComponentRef Id="ZymetFolder"/>
    </Feature>
    <Feature Id="StandIns" Title="Stand-in modules" Level="1"
             Description="Stand-ins of the printer maker's modules and tools, backed by the virtual printer.">
$(cat "$refs_standins")
      <ComponentRef Id="ZymetX86Folder"/>
    </Feature>

    <!-- Run by the uninstall before the files go: the operator's work folder
         (settings, setting files) only when asked (msiexec /x ... REMOVEWORKFOLDER=1),
         and the logs the outside tools' stand-ins keep beside themselves. -->
    <CustomAction Id="RemoveWorkFolder" FileKey="$cleanup" Execute="deferred" Impersonate="no"
                  Return="ignore" ExeCommand="work-folder &quot;[INSTALLDIR]AppInfo.ini&quot;"/>
    <CustomAction Id="RemoveToolLogs" FileKey="$cleanup" Execute="deferred" Impersonate="no"
                  Return="ignore"
                  ExeCommand="files &quot;[PORTCOMMDIR]PortCommService.log&quot; &quot;[PORTCOMMDIR]PortConfig.log&quot; &quot;[KQCOMUSBDIR]ZymetPA.log&quot; &quot;[VPORTDIR]ZymCa.log&quot;"/>
    <InstallExecuteSequence>
      <Custom Action="RemoveToolLogs" Before="RemoveFiles">REMOVE="ALL" AND NOT UPGRADINGPRODUCTCODE</Custom>
      <Custom Action="RemoveWorkFolder" Before="RemoveFiles">REMOVE="ALL" AND REMOVEWORKFOLDER="1" AND NOT UPGRADINGPRODUCTCODE</Custom>
    </InstallExecuteSequence>
  </Product>
</Wix>
WXS
rm -f "$components" "$refs_utility" "$refs_standins"
[ -n "$cleanup" ] || { echo "make-msi.sh: kqcleanup.exe is not in $list" >&2; exit 1; }

# wixl takes the sources relative to the folder it runs in.
(cd "$out" && "$KQ_WIXL" -a x64 -o "$msi.tmp" "$wxs")
mv "$msi.tmp" "$msi"
