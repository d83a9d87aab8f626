<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Capitals</name>
    <message>
        <source>The amount %1 cannot be written in Chinese capital numerals</source>
        <translation>金额 %1 无法写成中文大写数字</translation>
    </message>
</context>
<context>
    <name>Conversions</name>
    <message>
        <source>&apos;%1&apos; is not a valid floating point value</source>
        <translation>“%1”不是有效的数字</translation>
    </message>
    <message>
        <source>&apos;&apos;%1&apos;&apos; is not a valid integer value</source>
        <translation>“%1”不是有效的整数</translation>
    </message>
</context>
<context>
    <name>CupsQueue</name>
    <message>
        <source>The printer &quot;%1&quot; is not ready: %2</source>
        <translation>打印机“%1”未就绪：%2</translation>
    </message>
    <message>
        <source>The printer &quot;%1&quot; did not accept the job: %2</source>
        <translation>打印机“%1”未接受打印任务：%2</translation>
    </message>
    <message>
        <source>The jobs of the printer &quot;%1&quot; could not be listed: %2</source>
        <translation>无法列出打印机“%1”的打印任务：%2</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>not accepting jobs</source>
        <translation>不接受打印任务</translation>
    </message>
    <message>
        <source>There is no default printer currently selected</source>
        <translation>当前没有选择默认打印机</translation>
    </message>
    <message>
        <source>The printer &quot;%1&quot; cannot be reached: %2</source>
        <translation>无法连接打印机“%1”：%2</translation>
    </message>
    <message>
        <source>The printer &quot;%1&quot; did not print the receipt: %2</source>
        <translation>打印机“%1”没有打印这张小票：%2</translation>
    </message>
    <message>
        <source>It is not known whether the printer &quot;%1&quot; printed the receipt: %2</source>
        <translation>无法确定打印机“%1”是否已打印这张小票：%2</translation>
    </message>
    <message>
        <source>Still sending the receipt to &quot;%1&quot;…</source>
        <translation>仍在向“%1”发送小票……</translation>
    </message>
    <message>
        <source>it is still busy with another job</source>
        <translation>打印机仍在处理另一个打印任务</translation>
    </message>
    <message>
        <source>the job was cancelled</source>
        <translation>打印任务已被取消</translation>
    </message>
    <message>
        <source>the job was stopped by an error</source>
        <translation>打印任务因错误而中止</translation>
    </message>
    <message>
        <source>the job was cancelled while it was being sent</source>
        <translation>打印任务在发送过程中被取消</translation>
    </message>
    <message>
        <source>the job was stopped by an error while it was being sent</source>
        <translation>打印任务在发送过程中因错误而中止</translation>
    </message>
    <message>
        <source>the printer stopped while the receipt was being sent</source>
        <translation>发送小票时打印机停止了</translation>
    </message>
    <message>
        <source>the print system does not answer: %1</source>
        <translation>打印系统没有响应：%1</translation>
    </message>
    <message>
        <source>the job could not be cancelled</source>
        <translation>无法取消打印任务</translation>
    </message>
    <message>
        <source>nothing reached it in %1 s</source>
        <translation>%1 秒内没有任何数据送到打印机</translation>
    </message>
    <message>
        <source>it was still being sent after %1 s</source>
        <translation>%1 秒后仍在发送</translation>
    </message>
</context>
<context>
    <name>Desktop</name>
    <message>
        <source>提示</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV 文件 (*.csv)</translation>
    </message>
    <message>
        <source>墨梭通用小票打印软件</source>
        <translation>墨梭通用小票打印软件</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>.</source>
        <translation>。</translation>
    </message>
    <message>
        <source>The web address %1 cannot be opened: no web browser was found.</source>
        <translation>无法打开网址 %1：没有找到浏览器。</translation>
    </message>
    <message>
        <source>%1

Keep this file unchanged as %2 beside it and start a new receipt journal?</source>
        <translation>%1

是否将此文件原样保留为同一文件夹中的 %2，并新建小票记录？</translation>
    </message>
</context>
<context>
    <name>DeviceAccess</name>
    <message>
        <source>%1 does not exist: check that the printer is plugged in and switched on.</source>
        <translation>%1 不存在：请检查打印机是否已插好并已开机。</translation>
    </message>
    <message>
        <source>%1 is not a device: receipts go to a printer&apos;s device file only, such as /dev/usb/lp0.</source>
        <translation>%1 不是设备：小票只发往打印机的设备文件，例如 /dev/usb/lp0。</translation>
    </message>
    <message>
        <source>You (%1) may not write to %2: it belongs to user %3 and group %4, mode %5.</source>
        <translation>您（%1）无权写入 %2：它属于用户 %3 和组 %4，权限为 %5。</translation>
    </message>
    <message>
        <source>You were added to group %1 since you logged in: log out and in again.</source>
        <translation>您在登录后才被加入组 %1：请注销后重新登录。</translation>
    </message>
    <message>
        <source>Unplug the printer and plug it in again, so that the rule installed with this program gives you access, or join group %1 (sudo adduser %2 %1) and log in again.</source>
        <translation>请拔下打印机再重新插上，让本软件安装的规则给您使用权限；或者加入组 %1（sudo adduser %2 %1）后重新登录。</translation>
    </message>
    <message>
        <source>Install this program&apos;s package, whose rule gives the user at this computer access to USB printers, or join group %1 (sudo adduser %2 %1) and log in again.</source>
        <translation>请安装本软件的安装包（其中的规则让这台电脑前的用户能使用 USB 打印机），或者加入组 %1（sudo adduser %2 %1）后重新登录。</translation>
    </message>
</context>
<context>
    <name>Diagnostics</name>
    <message>
        <source>Receipt printer diagnostic report</source>
        <translation>小票打印机诊断报告</translation>
    </message>
    <message>
        <source>Made: %1</source>
        <translation>生成时间：%1</translation>
    </message>
    <message>
        <source>Program version: %1 (Qt %2, %3)</source>
        <translation>软件版本：%1（Qt %2，%3）</translation>
    </message>
    <message>
        <source>Printer: %1</source>
        <translation>打印机：%1</translation>
    </message>
    <message>
        <source>Connection: USB device %1</source>
        <translation>连接：USB 设备 %1</translation>
    </message>
    <message>
        <source>Connection: network %1:%2</source>
        <translation>连接：网络 %1:%2</translation>
    </message>
    <message>
        <source>Connection: CUPS queue %1, %2</source>
        <translation>连接：CUPS 打印队列 %1，%2</translation>
    </message>
    <message>
        <source>no driver (ESC/POS)</source>
        <translation>无驱动（ESC/POS）</translation>
    </message>
    <message>
        <source>with a driver (pages)</source>
        <translation>有驱动（按页打印）</translation>
    </message>
    <message>
        <source>Device file: owner %1, group %2, mode %3; this user can write %4, read %5</source>
        <translation>设备文件：所有者 %1，组 %2，权限 %3；本用户可写：%4，可读：%5</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>no</source>
        <translation>否</translation>
    </message>
    <message>
        <source>IEEE 1284 device id: %1</source>
        <translation>IEEE 1284 设备标识：%1</translation>
    </message>
    <message>
        <source>not known</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>Paper: %1 columns; code page: %2; ask the printer for its state: %3</source>
        <translation>纸宽：每行 %1 字符；文字编码：%2；询问打印机状态：%3</translation>
    </message>
    <message>
        <source>Asked now: %1</source>
        <translation>本次询问：%1</translation>
    </message>
    <message>
        <source>Status answers (DLE EOT 1, 2, 4): %1</source>
        <translation>状态应答（DLE EOT 1、2、4）：%1</translation>
    </message>
    <message>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Test page in %1: %2</source>
        <translation>测试页（%1）：%2</translation>
    </message>
    <message>
        <source>Test page: none printed in this set-up</source>
        <translation>测试页：本次设置中未打印</translation>
    </message>
    <message>
        <source>Last prints (newest first):</source>
        <translation>最近的打印（最新的在前）：</translation>
    </message>
    <message>
        <source>  none</source>
        <translation>  无</translation>
    </message>
    <message>
        <source>  the receipt journal could not be read: %1</source>
        <translation>  无法读取小票记录：%1</translation>
    </message>
    <message>
        <source>receipt %1</source>
        <translation>小票 %1</translation>
    </message>
    <message>
        <source>reprint of receipt %1</source>
        <translation>重打小票 %1</translation>
    </message>
    <message>
        <source>sending: never settled</source>
        <translation>发送中：未结束</translation>
    </message>
    <message>
        <source>printed</source>
        <translation>已打印</translation>
    </message>
    <message>
        <source>unconfirmed: it may not have come out</source>
        <translation>未确认：可能没有打出</translation>
    </message>
    <message>
        <source>not printed</source>
        <translation>未打印</translation>
    </message>
</context>
<context>
    <name>DirectPrint</name>
    <message>
        <source>The receipt printer %1 is out of paper</source>
        <translation>小票打印机 %1 缺纸</translation>
    </message>
    <message>
        <source>The cover of the receipt printer %1 is open</source>
        <translation>小票打印机 %1 的上盖已打开</translation>
    </message>
    <message>
        <source>The receipt printer %1 reports an error</source>
        <translation>小票打印机 %1 报告故障</translation>
    </message>
    <message>
        <source>The receipt printer %1 is offline</source>
        <translation>小票打印机 %1 处于脱机状态</translation>
    </message>
    <message>
        <source>The receipt printer %1 does not answer</source>
        <translation>小票打印机 %1 没有应答</translation>
    </message>
</context>
<context>
    <name>Error</name>
    <message>
        <source>Unable to write to %1</source>
        <translation>无法写入 %1</translation>
    </message>
</context>
<context>
    <name>FontString</name>
    <message>
        <source>Error Font Format String</source>
        <translation>字体格式字符串错误</translation>
    </message>
</context>
<context>
    <name>GoodsEntry</name>
    <message>
        <source>The total %1 plus the amount %2 is too large</source>
        <translation>合计 %1 加上金额 %2 太大</translation>
    </message>
</context>
<context>
    <name>GoodsGrid</name>
    <message>
        <source>序号</source>
        <translation>序号</translation>
    </message>
    <message>
        <source>品名</source>
        <translation>品名</translation>
    </message>
    <message>
        <source>单价</source>
        <translation>单价</translation>
    </message>
    <message>
        <source>数量</source>
        <translation>数量</translation>
    </message>
    <message>
        <source>金额</source>
        <translation>金额</translation>
    </message>
</context>
<context>
    <name>IniFile</name>
    <message>
        <source>The value of the key &quot;%2&quot; in [%1] holds a line break and cannot be written</source>
        <translation>[%1] 中“%2”的值含有换行，无法写入</translation>
    </message>
</context>
<context>
    <name>JournalErrors</name>
    <message>
        <source>Unable to read %1</source>
        <translation>无法读取 %1</translation>
    </message>
    <message>
        <source>The receipt journal %1 is in use by another program</source>
        <translation>小票记录 %1 正被另一个程序使用</translation>
    </message>
    <message>
        <source>The receipt journal %1 was written by a newer version of this program (journal version %2; this version knows up to %3)</source>
        <translation>小票记录 %1 由本软件的较新版本写入（记录版本 %2；本版本最高支持版本 %3）</translation>
    </message>
    <message>
        <source>%1 is not a receipt journal</source>
        <translation>%1 不是小票记录文件</translation>
    </message>
    <message>
        <source>The receipt journal %1 is damaged</source>
        <translation>小票记录 %1 已损坏</translation>
    </message>
    <message>
        <source>There is no receipt number %1 in the receipt journal %2</source>
        <translation>小票记录 %2 中没有 %1 号小票</translation>
    </message>
    <message>
        <source>The SQLite driver of Qt is missing (package libqt6sql6-sqlite)</source>
        <translation>缺少 Qt 的 SQLite 驱动（软件包 libqt6sql6-sqlite）</translation>
    </message>
    <message>
        <source>The receipt journal %1 could not be moved to %2</source>
        <translation>无法将小票记录 %1 移到 %2</translation>
    </message>
    <message>
        <source>There are no receipts on %1</source>
        <translation>%1 没有小票</translation>
    </message>
    <message>
        <source>There are no receipts from %1 to %2</source>
        <translation>%1 至 %2 没有小票</translation>
    </message>
    <message>
        <source>Receipt %1 was changed after it was recorded.</source>
        <translation>小票 %1 在记录后被改动过。</translation>
    </message>
    <message>
        <source>Receipt %1 is missing from the receipt journal.</source>
        <translation>小票记录中缺少小票 %1。</translation>
    </message>
    <message>
        <source>Receipt %1 was added to the receipt journal outside this program.</source>
        <translation>小票 %1 是在本程序之外加入小票记录的。</translation>
    </message>
    <message>
        <source>A reprint of receipt %1 (id %2) was changed after it was recorded.</source>
        <translation>小票 %1 的一次重打（编号 %2）在记录后被改动过。</translation>
    </message>
    <message>
        <source>A reprint (id %1) is missing from the receipt journal.</source>
        <translation>小票记录中缺少一次重打（编号 %1）。</translation>
    </message>
    <message>
        <source>A reprint of receipt %1 (id %2) was added to the receipt journal outside this program.</source>
        <translation>小票 %1 的一次重打（编号 %2）是在本程序之外加入小票记录的。</translation>
    </message>
    <message>
        <source>Entry %1 of the receipt journal&apos;s history is missing.</source>
        <translation>小票记录的历史中缺少第 %1 条。</translation>
    </message>
    <message>
        <source>Entry %1 of the receipt journal&apos;s history was changed.</source>
        <translation>小票记录的历史中第 %1 条被改动过。</translation>
    </message>
    <message>
        <source>The picture %1 in the receipt journal was changed after it was recorded.</source>
        <translation>小票记录中的图片 %1 在记录后被改动过。</translation>
    </message>
</context>
<context>
    <name>JournalWindow</name>
    <message>
        <source>小票记录</source>
        <translation>小票记录</translation>
    </message>
    <message>
        <source>重打</source>
        <translation>重打</translation>
    </message>
    <message>
        <source>日结</source>
        <translation>日结</translation>
    </message>
    <message>
        <source>从</source>
        <translation>从</translation>
    </message>
    <message>
        <source>到</source>
        <translation>到</translation>
    </message>
    <message>
        <source>导出 CSV</source>
        <translation>导出 CSV</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>这一天没有小票</source>
        <translation>这一天没有小票</translation>
    </message>
    <message>
        <source>请选择一张小票</source>
        <translation>请选择一张小票</translation>
    </message>
    <message>
        <source>已重印 %1 次，最近一次 %2 %3</source>
        <translation>已重印 %1 次，最近一次 %2 %3</translation>
    </message>
    <message>
        <source>是否打印日结单？</source>
        <translation>是否打印日结单？</translation>
    </message>
    <message>
        <source>小票记录-%1.csv</source>
        <translation>小票记录-%1.csv</translation>
    </message>
    <message>
        <source>小票号</source>
        <translation>小票号</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>开票员</source>
        <translation>开票员</translation>
    </message>
    <message>
        <source>行数</source>
        <translation>行数</translation>
    </message>
    <message>
        <source>合计</source>
        <translation>合计</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>发送中</source>
        <translation>发送中</translation>
    </message>
    <message>
        <source>未确认</source>
        <translation>未确认</translation>
    </message>
    <message>
        <source>Verify records</source>
        <translation>校验记录</translation>
    </message>
    <message>
        <source>Verifying the receipt journal...</source>
        <translation>正在校验小票记录……</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message numerus="yes">
        <source>All %n records are intact: %1 receipts and %2 reprints.</source>
        <translation>
            <numerusform>全部 %n 条记录完好无损：%1 张小票，%2 次重打。</numerusform>
        </translation>
    </message>
    <message>
        <source>This till</source>
        <translation>本机</translation>
    </message>
    <message>
        <source>Whole shop</source>
        <translation>全店</translation>
    </message>
    <message>
        <source>Shop receipts-%1.csv</source>
        <translation>全店小票记录-%1.csv</translation>
    </message>
    <message>
        <source>Every record of the shop is intact.</source>
        <translation>全店记录完好无损。</translation>
    </message>
    <message>
        <source>Till %1</source>
        <translation>收银台 %1</translation>
    </message>
    <message>
        <source>Reprints: %1</source>
        <translation>重印: %1</translation>
    </message>
    <message>
        <source>No till printed anything that day.</source>
        <translation>这一天各收银台都没有小票。</translation>
    </message>
    <message>
        <source>%1 records to send</source>
        <translation>待上传 %1 条</translation>
    </message>
    <message>
        <source>Last sync %1</source>
        <translation>上次同步 %1</translation>
    </message>
    <message>
        <source>Not synced yet</source>
        <translation>尚未同步</translation>
    </message>
    <message>
        <source>Last error: %1</source>
        <translation>上次错误：%1</translation>
    </message>
    <message>
        <source>日期：</source>
        <translation>日期：</translation>
    </message>
    <message>
        <source>Reading the shop server&apos;s records...</source>
        <translation>正在读取店铺服务器的记录...</translation>
    </message>
    <message>
        <source>Server last reached %1</source>
        <translation>上次连上服务器 %1</translation>
    </message>
    <message>
        <source>未确认，已重打</source>
        <translation>未确认，已重打</translation>
    </message>
    <message>
        <source>Exported to %1.</source>
        <translation>已导出到 %1。</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>墨梭通用小票打印软件</source>
        <translation>墨梭通用小票打印软件</translation>
    </message>
    <message>
        <source>开票日期</source>
        <translation>开票日期</translation>
    </message>
    <message>
        <source>开票员</source>
        <translation>开票员</translation>
    </message>
    <message>
        <source>选择或输入开票人员姓名</source>
        <translation>选择或输入开票人员姓名</translation>
    </message>
    <message>
        <source>商家名称</source>
        <translation>商家名称</translation>
    </message>
    <message>
        <source>商家地址</source>
        <translation>商家地址</translation>
    </message>
    <message>
        <source>商家电话</source>
        <translation>商家电话</translation>
    </message>
    <message>
        <source>结束语</source>
        <translation>结束语</translation>
    </message>
    <message>
        <source>添加商品</source>
        <translation>添加商品</translation>
    </message>
    <message>
        <source>品名</source>
        <translation>品名</translation>
    </message>
    <message>
        <source>选择或输入品名，自动保存。</source>
        <translation>选择或输入品名，自动保存。</translation>
    </message>
    <message>
        <source>单价</source>
        <translation>单价</translation>
    </message>
    <message>
        <source>数量</source>
        <translation>数量</translation>
    </message>
    <message>
        <source>金额</source>
        <translation>金额</translation>
    </message>
    <message>
        <source>添加一个商品</source>
        <translation>添加一个商品</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>开始打印</source>
        <translation>开始打印</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>打印</translation>
    </message>
    <message>
        <source>清除添加的所有商品</source>
        <translation>清除添加的所有商品</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>合计</source>
        <translation>合计</translation>
    </message>
    <message>
        <source>打印设置</source>
        <translation>打印设置</translation>
    </message>
    <message>
        <source>这里显示的字体就是打印的字体</source>
        <translation>这里显示的字体就是打印的字体</translation>
    </message>
    <message>
        <source>样字</source>
        <translation>样字</translation>
    </message>
    <message>
        <source>设置打印字体</source>
        <translation>设置打印字体</translation>
    </message>
    <message>
        <source>字体</source>
        <translation>字体</translation>
    </message>
    <message>
        <source>前空行数</source>
        <translation>前空行数</translation>
    </message>
    <message>
        <source>确定开始打印时打印几行空白。空白越多，打印位置就往下移越多。</source>
        <translation>确定开始打印时打印几行空白。空白越多，打印位置就往下移越多。</translation>
    </message>
    <message>
        <source>后空行数</source>
        <translation>后空行数</translation>
    </message>
    <message>
        <source>如果需要自动换页，这里设置打印后还需要打印几行空行。</source>
        <translation>如果需要自动换页，这里设置打印后还需要打印几行空行。</translation>
    </message>
    <message>
        <source>行首空格</source>
        <translation>行首空格</translation>
    </message>
    <message>
        <source>每行前面打印几个空格，空格越多，字越往右移。</source>
        <translation>每行前面打印几个空格，空格越多，字越往右移。</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>记录(&amp;R)</source>
        <translation>记录(&amp;R)</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>打印(&amp;P)</source>
        <translation>打印(&amp;P)</translation>
    </message>
    <message>
        <source>打印预览(&amp;V)</source>
        <translation>打印预览(&amp;V)</translation>
    </message>
    <message>
        <source>退出(&amp;X)</source>
        <translation>退出(&amp;X)</translation>
    </message>
    <message>
        <source>小票记录(&amp;J)…</source>
        <translation>小票记录(&amp;J)…</translation>
    </message>
    <message>
        <source>重打上一张(&amp;L)</source>
        <translation>重打上一张(&amp;L)</translation>
    </message>
    <message>
        <source>关于(&amp;A)</source>
        <translation>关于(&amp;A)</translation>
    </message>
    <message>
        <source>您想到墨梭软件工作室官网下载最新软件吗？</source>
        <translation>您想到墨梭软件工作室官网下载最新软件吗？</translation>
    </message>
    <message>
        <source>数量超过最大量</source>
        <translation>数量超过最大量</translation>
    </message>
    <message>
        <source>是否清除数据？</source>
        <translation>是否清除数据？</translation>
    </message>
    <message>
        <source>小票记录中还没有小票。</source>
        <translation>小票记录中还没有小票。</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>%1
版本 %2
%3</source>
        <translation>%1
版本 %2
%3</translation>
    </message>
    <message>
        <source>打印机设置(&amp;S)…</source>
        <translation>打印机设置(&amp;S)…</translation>
    </message>
    <message>
        <source>小票内容(&amp;C)…</source>
        <translation>小票内容(&amp;C)…</translation>
    </message>
    <message>
        <source>商品管理(&amp;G)…</source>
        <translation>商品管理(&amp;G)…</translation>
    </message>
    <message>
        <source>条码 %1 不是已知商品的条码，没有添加商品。</source>
        <translation>条码 %1 不是已知商品的条码，没有添加商品。</translation>
    </message>
    <message>
        <source>已重打第 %1 号小票。</source>
        <translation>已重打第 %1 号小票。</translation>
    </message>
</context>
<context>
    <name>PrintCommands</name>
    <message>
        <source>The print commands could not be loaded: %1</source>
        <translation>无法加载打印功能：%1</translation>
    </message>
</context>
<context>
    <name>PrintFontDialog</name>
    <message>
        <source>字体</source>
        <translation>字体</translation>
    </message>
    <message>
        <source>颜色(&amp;C)...</source>
        <translation>颜色(&amp;C)...</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>颜色:</source>
        <translation>颜色:</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>颜色</translation>
    </message>
    <message>
        <source>常规</source>
        <translation>常规</translation>
    </message>
    <message>
        <source>斜体</source>
        <translation>斜体</translation>
    </message>
    <message>
        <source>粗体</source>
        <translation>粗体</translation>
    </message>
    <message>
        <source>粗斜体</source>
        <translation>粗斜体</translation>
    </message>
    <message>
        <source>删除线(&amp;K)</source>
        <translation>删除线(&amp;K)</translation>
    </message>
    <message>
        <source>下划线(&amp;U)</source>
        <translation>下划线(&amp;U)</translation>
    </message>
    <message>
        <source>AaBbYyZz 样字 1003.00</source>
        <translation>AaBbYyZz 样字 1003.00</translation>
    </message>
    <message>
        <source>字体(&amp;F):</source>
        <translation>字体(&amp;F):</translation>
    </message>
    <message>
        <source>字形(&amp;Y):</source>
        <translation>字形(&amp;Y):</translation>
    </message>
    <message>
        <source>大小(&amp;S):</source>
        <translation>大小(&amp;S):</translation>
    </message>
    <message>
        <source>效果:</source>
        <translation>效果:</translation>
    </message>
    <message>
        <source>示例:</source>
        <translation>示例:</translation>
    </message>
    <message>
        <source>本机没有安装“%1”，这里以“%2”显示；打印时仍用“%1”。</source>
        <translation>本机没有安装“%1”，这里以“%2”显示；打印时仍用“%1”。</translation>
    </message>
</context>
<context>
    <name>PrintPreview</name>
    <message>
        <source>打印预览 - %1</source>
        <translation>打印预览 - %1</translation>
    </message>
    <message>
        <source>打印预览 - %1（小票打印机，每行 %2 字节）</source>
        <translation>打印预览 - %1（小票打印机，每行 %2 字节）</translation>
    </message>
    <message>
        <source>打印(&amp;P)</source>
        <translation>打印(&amp;P)</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>缩小</translation>
    </message>
</context>
<context>
    <name>Printer</name>
    <message>
        <source>The print job could not be started on the printer &quot;%1&quot;</source>
        <translation>无法在打印机“%1”上开始打印任务</translation>
    </message>
    <message>
        <source>no such printer</source>
        <translation>没有这台打印机</translation>
    </message>
</context>
<context>
    <name>PrinterDiscovery</name>
    <message>
        <source>Type the printer&apos;s address, for example 192.168.1.50 or 192.168.1.50:9100</source>
        <translation>请输入打印机的地址，例如 192.168.1.50 或 192.168.1.50:9100</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a host name or an IP address</source>
        <translation>“%1”不是主机名或 IP 地址</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a port number from 1 to 65535</source>
        <translation>“%1”不是 1 到 65535 之间的端口号</translation>
    </message>
    <message>
        <source>The printer queues could not be listed: %1</source>
        <translation>无法列出打印队列：%1</translation>
    </message>
    <message>
        <source>There is no printer queue &quot;%1&quot;</source>
        <translation>没有打印队列“%1”</translation>
    </message>
    <message>
        <source>The printer &quot;%1&quot; could not be made the default printer: %2</source>
        <translation>无法将打印机“%1”设为默认打印机：%2</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>Type the printer&apos;s device file, for example /dev/usb/lp0</source>
        <translation>请输入打印机的设备文件，例如 /dev/usb/lp0</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a device file&apos;s path: it starts with /, as /dev/usb/lp0</source>
        <translation>“%1”不是设备文件的路径：路径以 / 开头，例如 /dev/usb/lp0</translation>
    </message>
</context>
<context>
    <name>PrinterLink</name>
    <message>
        <source>The receipt printer %1 cannot be reached: %2</source>
        <translation>无法连接小票打印机 %1：%2</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>it stopped taking data</source>
        <translation>打印机不再接收数据</translation>
    </message>
    <message>
        <source>the connection was closed</source>
        <translation>连接已断开</translation>
    </message>
    <message>
        <source>it is not a device</source>
        <translation>它不是设备</translation>
    </message>
</context>
<context>
    <name>PrinterSetupDialog</name>
    <message>
        <source>Printer set-up</source>
        <translation>打印机设置</translation>
    </message>
    <message>
        <source>Printers this computer can reach:</source>
        <translation>本机能连接的打印机：</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation>打印机</translation>
    </message>
    <message>
        <source>Connection</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>CUPS printers</source>
        <translation>CUPS 打印机</translation>
    </message>
    <message>
        <source>USB printers</source>
        <translation>USB 打印机</translation>
    </message>
    <message>
        <source>Network printers found</source>
        <translation>找到的网络打印机</translation>
    </message>
    <message>
        <source>Address typed below</source>
        <translation>下面输入的地址</translation>
    </message>
    <message>
        <source>none found</source>
        <translation>没有找到</translation>
    </message>
    <message>
        <source>none typed</source>
        <translation>没有输入</translation>
    </message>
    <message>
        <source>default printer</source>
        <translation>默认打印机</translation>
    </message>
    <message>
        <source>no driver: receipts as ESC/POS</source>
        <translation>无驱动：小票以 ESC/POS 发送</translation>
    </message>
    <message>
        <source>with a driver: receipts as pages</source>
        <translation>有驱动：小票按页面打印</translation>
    </message>
    <message>
        <source>receipt printer</source>
        <translation>小票打印机</translation>
    </message>
    <message>
        <source>typed by hand</source>
        <translation>手动输入</translation>
    </message>
    <message>
        <source>for example 192.168.1.50 or 192.168.1.50:9100</source>
        <translation>例如 192.168.1.50 或 192.168.1.50:9100</translation>
    </message>
    <message>
        <source>Paper width:</source>
        <translation>纸宽：</translation>
    </message>
    <message>
        <source>%1 columns</source>
        <translation>每行 %1 字符</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Looking for printers…</source>
        <translation>正在查找打印机…</translation>
    </message>
    <message>
        <source>Printers found: %1.</source>
        <translation>找到打印机：%1 台。</translation>
    </message>
    <message>
        <source>Asking %1…</source>
        <translation>正在询问 %1…</translation>
    </message>
    <message>
        <source>Sending the test page to %1…</source>
        <translation>正在向 %1 发送测试页…</translation>
    </message>
    <message>
        <source>Choose a printer in the list first.</source>
        <translation>请先在列表中选择一台打印机。</translation>
    </message>
    <message>
        <source>%1 is now this till&apos;s receipt printer.</source>
        <translation>%1 已设为本机小票打印机。</translation>
    </message>
    <message>
        <source>It is now your default printer as well.</source>
        <translation>它也已设为您的默认打印机。</translation>
    </message>
    <message>
        <source>Network printer&apos;s address:</source>
        <translation>网络打印机地址：</translation>
    </message>
    <message>
        <source>58 mm (32 columns)</source>
        <translation>58 毫米（每行 32 字符）</translation>
    </message>
    <message>
        <source>80 mm (48 columns)</source>
        <translation>80 毫米（每行 48 字符）</translation>
    </message>
    <message>
        <source>Ask the printer for its state</source>
        <translation>询问打印机状态</translation>
    </message>
    <message>
        <source>Open the cash drawer</source>
        <translation>开钱箱</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>查找</translation>
    </message>
    <message>
        <source>Check</source>
        <translation>检测</translation>
    </message>
    <message>
        <source>Print test page</source>
        <translation>打印测试页</translation>
    </message>
    <message>
        <source>Use on this till</source>
        <translation>设为本机打印机</translation>
    </message>
    <message>
        <source>, </source>
        <translation>，</translation>
    </message>
    <message>
        <source>you can open it</source>
        <translation>可以打开</translation>
    </message>
    <message>
        <source>you can write to it, not read its state</source>
        <translation>可以写入，不能读取状态</translation>
    </message>
    <message>
        <source>you cannot open it</source>
        <translation>无法打开</translation>
    </message>
    <message>
        <source>USB printer&apos;s device file:</source>
        <translation>USB 打印机设备文件：</translation>
    </message>
    <message>
        <source>for example /dev/usb/lp0</source>
        <translation>例如 /dev/usb/lp0</translation>
    </message>
    <message>
        <source>Code page:</source>
        <translation>文字编码：</translation>
    </message>
    <message>
        <source>GBK (simplified Chinese, most printers)</source>
        <translation>GBK（简体中文，多数打印机）</translation>
    </message>
    <message>
        <source>GB18030 (GBK and rare characters)</source>
        <translation>GB18030（GBK 及生僻字）</translation>
    </message>
    <message>
        <source>BIG5 (traditional Chinese)</source>
        <translation>BIG5（繁体中文）</translation>
    </message>
    <message>
        <source>The test page prints a character of each kind: choose the code page whose samples all print as shown. Characters a code page lacks print as pictures.</source>
        <translation>测试页会打印每类字符各一个：请选择能把示例都按原样打印出来的编码。编码中没有的字符会以图片打印。</translation>
    </message>
    <message>
        <source>Diagnostic report</source>
        <translation>诊断报告</translation>
    </message>
    <message>
        <source>receipt-printer-report-%1.txt</source>
        <translation>小票打印机诊断报告-%1.txt</translation>
    </message>
    <message>
        <source>The report was saved as %1: send it to whoever helps you.</source>
        <translation>报告已保存为 %1：请发给为您提供帮助的人。</translation>
    </message>
</context>
<context>
    <name>PrinterTrial</name>
    <message>
        <source>The receipt printer %1 answers: it is ready.</source>
        <translation>小票打印机 %1 有应答：已就绪。</translation>
    </message>
    <message>
        <source>The receipt printer %1 answers: it is ready, but its paper is nearly out.</source>
        <translation>小票打印机 %1 有应答：已就绪，但纸快用完了。</translation>
    </message>
    <message>
        <source>The receipt printer %1 takes data but cannot answer: its state cannot be asked.</source>
        <translation>小票打印机 %1 能接收数据但不能应答：无法询问它的状态。</translation>
    </message>
    <message>
        <source>The printer &quot;%1&quot; is ready; it has no driver and gets receipts as ESC/POS.</source>
        <translation>打印机“%1”已就绪；它没有驱动程序，小票以 ESC/POS 指令发送。</translation>
    </message>
    <message>
        <source>The printer &quot;%1&quot; is ready; it has a driver and prints receipts as pages.</source>
        <translation>打印机“%1”已就绪；它有驱动程序，小票按页面打印。</translation>
    </message>
    <message>
        <source>The receipt printer %1 printed the test page.</source>
        <translation>小票打印机 %1 已打印测试页。</translation>
    </message>
    <message>
        <source>The test page was sent to the receipt printer %1.</source>
        <translation>测试页已发送到小票打印机 %1。</translation>
    </message>
    <message>
        <source>The test page was sent to the receipt printer %1, but it did not say it printed it.</source>
        <translation>测试页已发送到小票打印机 %1，但打印机没有确认已打印。</translation>
    </message>
    <message>
        <source>The receipt printer %1 ran out of paper during the test page.</source>
        <translation>小票打印机 %1 在打印测试页时缺纸。</translation>
    </message>
    <message>
        <source>Its paper is nearly out.</source>
        <translation>纸快用完了。</translation>
    </message>
    <message>
        <source>The test page went to the printer &quot;%1&quot; as job %2.</source>
        <translation>测试页已作为任务 %2 发送到打印机“%1”。</translation>
    </message>
    <message>
        <source>The printer &quot;%1&quot; has a driver and prints receipts as pages: print a normal receipt to try it.</source>
        <translation>打印机“%1”有驱动程序，小票按页面打印：请打印一张普通小票来试验。</translation>
    </message>
    <message>
        <source>Test page</source>
        <translation>测试页</translation>
    </message>
    <message>
        <source>The printer behind it, %1, can be reached.</source>
        <translation>队列后面的打印机 %1 可以连通。</translation>
    </message>
    <message>
        <source>The queue &quot;%1&quot; takes jobs, but the printer behind it, %2, cannot be reached: %3</source>
        <translation>队列“%1”可以接收任务，但它后面的打印机 %2 无法连通：%3</translation>
    </message>
    <message>
        <source>The printer itself cannot be asked.</source>
        <translation>无法询问打印机本身的状态。</translation>
    </message>
</context>
<context>
    <name>Printing</name>
    <message>
        <source>The receipt was printed, but the receipt journal could not record it: %1</source>
        <translation>小票已打印，但小票记录未能记下这张小票：%1</translation>
    </message>
    <message>
        <source>A receipt is being printed. Wait until it is done.</source>
        <translation>正在打印小票，请等打印完成。</translation>
    </message>
    <message>
        <source>The receipt printer %1 did not confirm the receipt. Check that it came out; if it is missing, reprint it from the receipt journal.</source>
        <translation>小票打印机 %1 没有确认这张小票。请查看小票是否已打出；如果没有，请从小票记录中重打。</translation>
    </message>
    <message>
        <source>The receipt printer %1 ran out of paper while printing. Load paper and check the receipt; if it is missing or cut short, reprint it from the receipt journal.</source>
        <translation>小票打印机 %1 在打印时缺纸。请装纸并查看小票；如果没有打出或不完整，请从小票记录中重打。</translation>
    </message>
    <message>
        <source>%1. The receipt may have come out in part: it is kept in the receipt journal as unconfirmed; reprint it from there if it is missing.</source>
        <translation>%1。小票可能只打出了一部分：它已作为“未确认”记入小票记录；如果缺失，请从小票记录中重打。</translation>
    </message>
    <message>
        <source>The paper of the receipt printer %1 is nearly used up.</source>
        <translation>小票打印机 %1 的纸快用完了。</translation>
    </message>
    <message>
        <source>The program stopped while receipt %1 was being printed. Check whether it came out; if not, reprint it from the receipt journal.</source>
        <translation>上次打印第 %1 号小票时程序中断了。请查看小票是否已打出；如果没有，请从小票记录中重打。</translation>
    </message>
    <message>
        <source>%1. The receipt is kept in the receipt journal as unconfirmed: check that it came out, and reprint it from the journal if it is missing.</source>
        <translation>%1。这张小票已作为“未确认”记入小票记录：请查看它是否已打出，如果没有，请从小票记录中重打。</translation>
    </message>
    <message>
        <source>The logo cannot be printed: %1 Nothing was printed.</source>
        <translation>标志图片无法打印：%1小票没有打印。</translation>
    </message>
    <message>
        <source>The QR code cannot be printed: %1 Nothing was printed.</source>
        <translation>二维码无法打印：%1小票没有打印。</translation>
    </message>
    <message>
        <source>the picture file %1 cannot be opened (%2).</source>
        <translation>图片文件 %1 无法打开（%2）。</translation>
    </message>
    <message>
        <source>A picture of receipt %1 is missing from the receipt journal %2.</source>
        <translation>小票记录 %2 中缺少小票 %1 的图片。</translation>
    </message>
    <message>
        <source>Asking the receipt printer %1 whether it is ready…</source>
        <translation>正在询问小票打印机 %1 是否就绪…</translation>
    </message>
    <message>
        <source>Waiting for the receipt printer %1 to confirm the receipt…</source>
        <translation>正在等待小票打印机 %1 确认小票…</translation>
    </message>
    <message>
        <source>Waiting for the printer &quot;%1&quot; to take the receipt…</source>
        <translation>正在等待打印机“%1”接收小票…</translation>
    </message>
    <message>
        <source>Receipt %1 did not print. %2. It is kept in the receipt journal as unconfirmed: reprint it from the receipt journal (记录 → 小票记录).</source>
        <translation>小票 %1 没有打印出来。%2。它已作为“未确认”记入小票记录，请在 记录 → 小票记录 中重打。</translation>
    </message>
    <message>
        <source>%2. Receipt %1 is kept in the receipt journal as unconfirmed: check that it came out, and reprint it from the receipt journal (记录 → 小票记录) if it is missing.</source>
        <translation>%2。小票 %1 已作为“未确认”记入小票记录：请检查它是否已打印出来，如果没有，请在 记录 → 小票记录 中重打。</translation>
    </message>
</context>
<context>
    <name>ProductsDialog</name>
    <message>
        <source>品名</source>
        <translation>品名</translation>
    </message>
    <message>
        <source>单价</source>
        <translation>单价</translation>
    </message>
    <message>
        <source>条码</source>
        <translation>条码</translation>
    </message>
    <message>
        <source>商品管理</source>
        <translation>商品管理</translation>
    </message>
    <message>
        <source>添加(&amp;A)</source>
        <translation>添加(&amp;A)</translation>
    </message>
    <message>
        <source>删除(&amp;D)</source>
        <translation>删除(&amp;D)</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Line %1 has no product name</source>
        <translation>第 %1 行没有品名</translation>
    </message>
    <message>
        <source>The barcode %2 on line %1 is not all digits</source>
        <translation>第 %1 行的条码 %2 不全是数字</translation>
    </message>
    <message>
        <source>The barcode %1 stands on more than one product</source>
        <translation>条码 %1 用在了不止一个商品上</translation>
    </message>
</context>
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>驱动器</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>QrCode</name>
    <message>
        <source>The text for the QR code is empty.</source>
        <translation>二维码的文字为空。</translation>
    </message>
    <message>
        <source>The text for the QR code is too long (%1 bytes).</source>
        <translation>二维码的文字太长（%1 字节）。</translation>
    </message>
</context>
<context>
    <name>RasterImage</name>
    <message>
        <source>The picture %1 is too large: %2 x %3 pixels, at most %4 million.</source>
        <translation>图片 %1 太大：%2 x %3 像素，最多 %4 百万像素。</translation>
    </message>
    <message>
        <source>The picture %1 cannot be read: %2</source>
        <translation>无法读取图片 %1：%2</translation>
    </message>
</context>
<context>
    <name>ReceiptContentDialog</name>
    <message>
        <source>Receipt content</source>
        <translation>小票内容</translation>
    </message>
    <message>
        <source>Logo picture:</source>
        <translation>标志图片：</translation>
    </message>
    <message>
        <source>QR code text:</source>
        <translation>二维码内容：</translation>
    </message>
    <message>
        <source>a text or web address, printed as a QR code</source>
        <translation>文字或网址，打印成二维码</translation>
    </message>
    <message>
        <source>QR code picture:</source>
        <translation>二维码图片：</translation>
    </message>
    <message>
        <source>a picture of a collection code, used when no QR code text is set</source>
        <translation>收款码等图片，没有二维码内容时使用</translation>
    </message>
    <message>
        <source>Line under the QR code:</source>
        <translation>二维码下方文字：</translation>
    </message>
    <message>
        <source>for example 扫码付款</source>
        <translation>例如 扫码付款</translation>
    </message>
    <message>
        <source>Print the receipt number under the date</source>
        <translation>在日期下方打印小票号</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>浏览…</translation>
    </message>
    <message>
        <source>Pictures (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>图片 (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
    <message>
        <source>The receipt as it would print now:</source>
        <translation>现在打印的小票：</translation>
    </message>
    <message>
        <source>Merchant phone:</source>
        <translation>商家电话：</translation>
    </message>
    <message>
        <source>Closing words:</source>
        <translation>结束语：</translation>
    </message>
    <message>
        <source>Write the total in capitals as the People&apos;s Bank&apos;s rules for bills do (壹仟零壹拾伍元零肆分)</source>
        <translation>合计大写按人民银行票据的写法（如 壹仟零壹拾伍元零肆分）</translation>
    </message>
</context>
<context>
    <name>ReceiptPicture</name>
    <message>
        <source>A picture of the receipt is missing.</source>
        <translation>小票的一张图片缺失。</translation>
    </message>
    <message>
        <source>The QR code is too fine for this paper: its modules would print %1 dots wide, at least %2 are needed. Use a shorter text or a picture of the code with larger modules.</source>
        <translation>二维码对这种纸太细：其模块只能打印 %1 点宽，至少需要 %2 点。请使用更短的文字，或模块更大的二维码图片。</translation>
    </message>
    <message>
        <source>The paper is too narrow for a QR code: %1 dots across, of which a code may take %2; the smallest code needs %3.</source>
        <translation>纸太窄，无法打印二维码：纸宽 %1 点，二维码最多可占 %2 点，最小的二维码也需要 %3 点。</translation>
    </message>
</context>
<context>
    <name>ShopServer</name>
    <message>
        <source>The shop server cannot be reached: %1</source>
        <translation>连不上店铺服务器：%1</translation>
    </message>
    <message>
        <source>The shop server refuses this till&apos;s login: %1</source>
        <translation>店铺服务器拒绝本收银台登录：%1</translation>
    </message>
    <message>
        <source>Till number %1 is taken on the shop server by another till. Nothing of this till is sent there until it has a number of its own in the settings.</source>
        <translation>收银台号 %1 在店铺服务器上已被另一台收银台占用。在设置中为本收银台另选一个号之前，本收银台的记录不会上传。</translation>
    </message>
    <message>
        <source>The shop server&apos;s records of till %1 do not continue this till&apos;s journal. Nothing more is sent until the shop&apos;s administrator has looked at them.</source>
        <translation>店铺服务器上收银台 %1 的记录与本收银台的小票记录接不上。在店铺管理员查看之前，不再上传。</translation>
    </message>
    <message>
        <source>The shop server was set up by a newer version of this program (version %1; this version knows up to %2).</source>
        <translation>店铺服务器由本程序的较新版本建立（版本 %1；本版本只认识到 %2）。</translation>
    </message>
    <message>
        <source>Till %1: %2 on the shop server is not as the till sent it.</source>
        <translation>收银台 %1：店铺服务器上的%2 与收银台上传的不一致。</translation>
    </message>
    <message>
        <source>Qt&apos;s PostgreSQL driver is missing (package libqt6sql6-psql).</source>
        <translation>缺少 Qt 的 PostgreSQL 驱动（软件包 libqt6sql6-psql）。</translation>
    </message>
    <message>
        <source>receipt %1</source>
        <translation>小票 %1</translation>
    </message>
    <message>
        <source>reprint %1</source>
        <translation>重印记录 %1</translation>
    </message>
    <message>
        <source>journal event %1</source>
        <translation>记录事件 %1</translation>
    </message>
    <message>
        <source>The shop server in the settings is written as an address (postgresql://...): write it as keywords instead, such as host=192.0.2.10 port=5432 dbname=shop user=till1.</source>
        <translation>设置中的店铺服务器写成了地址（postgresql://...）：请改用关键字写法，例如 host=192.0.2.10 port=5432 dbname=shop user=till1。</translation>
    </message>
    <message>
        <source>The shop server in the settings is no connection string PostgreSQL reads: write it as keywords, such as host=192.0.2.10 port=5432 dbname=shop user=till1.</source>
        <translation>设置中的店铺服务器不是 PostgreSQL 能读懂的连接字符串：请用关键字写法，例如 host=192.0.2.10 port=5432 dbname=shop user=till1。</translation>
    </message>
    <message>
        <source>The shop server in the settings has %1=, which is no keyword PostgreSQL knows (they are written in small letters: host, port, dbname, user).</source>
        <translation>设置中的店铺服务器含有 %1=，这不是 PostgreSQL 认识的关键字（关键字用小写字母：host、port、dbname、user）。</translation>
    </message>
    <message>
        <source>The shop server in the settings has a %1 of %2 characters; PostgreSQL takes no more than %3.</source>
        <translation>设置中店铺服务器的 %1 长达 %2 个字符；PostgreSQL 最多只接受 %3 个。</translation>
    </message>
    <message>
        <source>The shop server in the settings has port=%1, which is no port number (1 to 65535; PostgreSQL&apos;s is 5432).</source>
        <translation>设置中的店铺服务器写的是 port=%1，这不是端口号（1 到 65535；PostgreSQL 的是 5432）。</translation>
    </message>
    <message>
        <source>The shop server&apos;s password is taken out of printerset.ini, where anyone at the till can read it, at the next save. Put it in ~/.pgpass, the password file PostgreSQL reads.</source>
        <translation>店铺服务器的密码写在 printerset.ini 里，收银台前谁都能看到，下次保存时会把它从文件中去掉。请把密码写进 PostgreSQL 读取的密码文件 ~/.pgpass。</translation>
    </message>
    <message>
        <source>The till number in the settings, %1, is no till number (1 to %2): nothing is sent to the shop server until it is mended.</source>
        <translation>设置中的收银台号 %1 不是有效的收银台号（1 到 %2）：改正之前，不会向店铺服务器上传任何内容。</translation>
    </message>
    <message>
        <source>This till&apos;s journal is on the shop server as till %2, and a journal keeps the number it was first sent under: nothing is sent as till %1. Set the till number back to %2 in the settings. A machine copied from another till needs a journal of its own (see the shop server&apos;s guide, moving a till).</source>
        <translation>本收银台的小票记录在店铺服务器上是收银台 %2 的，一份记录始终用它第一次上传时的号：不会以收银台 %1 上传任何内容。请在设置中把收银台号改回 %2。从另一台收银台复制来的机器需要一份自己的小票记录（见店铺服务器说明中的“搬迁收银台”）。</translation>
    </message>
    <message>
        <source>This till logs in to the shop server as %1, which is till %2&apos;s login: nothing is sent. Every till needs a login of its own; ask the shop&apos;s administrator for one.</source>
        <translation>本收银台以 %1 登录店铺服务器，而这是收银台 %2 的登录名：不会上传任何内容。每台收银台都需要自己的登录名，请向店铺管理员申请。</translation>
    </message>
    <message>
        <source>Till number %1 on the shop server belongs to another login than this till&apos;s: nothing is sent. Ask the shop&apos;s administrator which login this till uses.</source>
        <translation>店铺服务器上的收银台号 %1 属于另一个登录名，不是本收银台的：不会上传任何内容。请向店铺管理员确认本收银台该用哪个登录名。</translation>
    </message>
    <message>
        <source>Till number %1 was freed on the shop server, and this till&apos;s journal is no longer taken there: nothing more is sent. The receipts stay in this till&apos;s journal; ask the shop&apos;s administrator.</source>
        <translation>店铺服务器上的收银台号 %1 已被释放，服务器不再接收本收银台的小票记录：不再上传任何内容。小票仍保存在本收银台的记录中；请联系店铺管理员。</translation>
    </message>
    <message>
        <source>The shop server has no tables of this program yet: nothing is sent until the shop&apos;s administrator sets them up with xiaopiao-shop-setup.</source>
        <translation>店铺服务器上还没有本程序的数据表：在店铺管理员用 xiaopiao-shop-setup 建好之前，不会上传任何内容。</translation>
    </message>
    <message>
        <source>The shop server&apos;s tables are of an older version (%1; this program needs %2): nothing is sent until the shop&apos;s administrator brings them up to date with xiaopiao-shop-setup.</source>
        <translation>店铺服务器的数据表是旧版本（%1；本程序需要 %2）：在店铺管理员用 xiaopiao-shop-setup 更新之前，不会上传任何内容。</translation>
    </message>
    <message>
        <source>The shop server refuses the connection the settings describe: %1 Nothing is sent until the settings or the server are mended.</source>
        <translation>店铺服务器拒绝了设置中所写的连接：%1 在设置或服务器改好之前，不会上传任何内容。</translation>
    </message>
    <message>
        <source>The shop server&apos;s database keeps its text in %1, which cannot hold every Chinese character: nothing is sent. The shop&apos;s administrator creates it with ENCODING &apos;UTF8&apos;.</source>
        <translation>店铺服务器的数据库用 %1 保存文字，存不下所有汉字：不会上传任何内容。请店铺管理员用 ENCODING &apos;UTF8&apos; 创建数据库。</translation>
    </message>
    <message>
        <source>The shop server refuses till %1&apos;s records: %2 Nothing more is sent until the shop&apos;s administrator has looked at it.</source>
        <translation>店铺服务器拒收收银台 %1 的记录：%2 在店铺管理员查看之前，不再上传任何内容。</translation>
    </message>
    <message>
        <source>The shop server holds this till&apos;s records up to journal event %1, which this journal no longer has: its newest records were removed from it.</source>
        <translation>店铺服务器保存着本收银台直到第 %1 条记录事件的副本，而本机的小票记录已没有这一条：最新的记录被删掉了。</translation>
    </message>
    <message>
        <source>Journal event %1 is not the one the shop server got from this till: the journal was changed after it was sent.</source>
        <translation>第 %1 条记录事件与店铺服务器从本收银台收到的不同：小票记录在上传后被改动过。</translation>
    </message>
    <message>
        <source>The shop server did not answer within %1 seconds.</source>
        <translation>店铺服务器在 %1 秒内没有应答。</translation>
    </message>
</context>
<context>
    <name>ShopSetup</name>
    <message>
        <source>Password of %1: </source>
        <translation>%1 的密码：</translation>
    </message>
    <message>
        <source>The shop server&apos;s tables are up to date (version %1).</source>
        <translation>店铺服务器的数据表已是最新（版本 %1）。</translation>
    </message>
    <message>
        <source>The shop server&apos;s tables are set up at version %1 (were at %2).</source>
        <translation>店铺服务器的数据表已建成版本 %1（原为 %2）。</translation>
    </message>
    <message>
        <source>Usage: xiaopiao-shop-setup &quot;host=... dbname=shop user=shop_owner&quot;
Creates the shop server&apos;s tables, or brings them up to date, as the owner role the connection names; the tills&apos; roles are members of shop_tills.</source>
        <translation>用法：xiaopiao-shop-setup &quot;host=... dbname=shop user=shop_owner&quot;
以连接中指定的所有者角色创建店铺服务器的数据表，或把它们更新到最新版本；各收银台的角色是 shop_tills 的成员。</translation>
    </message>
    <message>
        <source>%1 is no connection string PostgreSQL reads.</source>
        <translation>%1 不是 PostgreSQL 能读懂的连接字符串。</translation>
    </message>
</context>
<context>
    <name>TestSlip</name>
    <message>
        <source>Receipt printer test page</source>
        <translation>小票打印机测试页</translation>
    </message>
    <message>
        <source>Bold text</source>
        <translation>粗体字</translation>
    </message>
    <message>
        <source>Paper: %1 columns per line</source>
        <translation>纸宽：每行 %1 个字符</translation>
    </message>
    <message>
        <source>This ruler must fit one line:</source>
        <translation>下面的标尺应正好占一行：</translation>
    </message>
    <message>
        <source>Drawer opens after the cut.</source>
        <translation>切纸后打开钱箱。</translation>
    </message>
    <message>
        <source>Code page: %1</source>
        <translation>文字编码：%1</translation>
    </message>
    <message>
        <source>Each sample must print as shown:</source>
        <translation>每个示例都应按原样打印：</translation>
    </message>
</context>
</TS>
